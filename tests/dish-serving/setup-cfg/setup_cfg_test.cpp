#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/setup-cfg/SetupCfgWriters.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace quillet::setupcfg;
using testsupport::TempFolder;

namespace {

// "金龙酒家" as the file holds it.
const std::string kCompanyGbk = "\xBD\xF0\xC1\xFA\xBE\xC6\xBC\xD2";
const std::string kCompanyUtf8 = "金龙酒家";

struct ReadCase {
    const char* rule;
    const char* fileText; // nullptr: no file at all
    std::function<std::string(const std::string&)> reader;
    std::string expected;
};

std::string dbPassOf(const std::string& path) { return readConnectionProfile(path, "PASS1", "secret").dbPass; }

const ReadCase kReadCases[] = {
    {"no file: start-up's company name is empty", nullptr, readCompanyName, ""},
    {"no file: Net_Loc reads 1", nullptr, readNetLoc, "1"},
    {"no file: the pass window's restaurant is 01", nullptr, readPassWindowRestaurantCode, "01"},
    {"no file: the sold-out editor's restaurant is 01", nullptr, readSoldOutEditorRestaurantCode, "01"},
    {"GBK company name comes back in UTF-8", "[SYSTEM]\r\nGSMC=\xBD\xF0\xC1\xFA\xBE\xC6\xBC\xD2\r\n", readCompanyName,
        kCompanyUtf8},
    {"names match without regard to case", "[system]\r\ngsmc=Shop\r\nNET_LOC=0\r\n", readCompanyName, "Shop"},
    {"Net_Loc of another section does not count", "[NETDB]\r\nNet_Loc=0\r\n", readNetLoc, "1"},
    {"an empty Net_Loc stays empty", "[SYSTEM]\r\nNet_Loc=\r\n", readNetLoc, ""},
    {"CTBM present but empty: the pass window keeps it empty", "[CTSY]\r\nCTBM=\r\n", readPassWindowRestaurantCode, ""},
    {"CTBM present but empty: the sold-out editor uses 01", "[CTSY]\r\nCTBM=\r\n", readSoldOutEditorRestaurantCode,
        "01"},
    {"CTBM missing in its section: 01", "[CTSY]\r\nOther=5\r\n", readPassWindowRestaurantCode, "01"},
    {"CTBM given", "[ctsy]\r\nctbm=03\r\n", readSoldOutEditorRestaurantCode, "03"},
    {"DBMS stored upper case is start-up's dbms", "[NETDB]\nDBMS=Other\n",
        [](const std::string& p) { return readConnectionProfile(p, "PC", "x").dbms; }, "Other"},
    {"a present but empty ServerName stays empty", "[NETDB]\r\nServerName=\r\n",
        [](const std::string& p) { return readConnectionProfile(p, "PC", "x").serverName; }, ""},
    {"missing ServerName: the trimmed computer name and the instance", "[NETDB]\r\n",
        [](const std::string& p) { return readConnectionProfile(p, "  PASS1  ", "x").serverName; }, "PASS1\\KORVENT"},
    {"missing DBPass: the DefaultDBPass setting", "[NETDB]\r\nLogPass=other\r\n", dbPassOf, "secret"},
    {"a present but empty DBPass stays empty", "[NETDB]\r\nDBPass=\r\n", dbPassOf, ""},
    {"a quoted value loses its quotes", "[NETDB]\r\nDBPass=\" a b \"\r\n", dbPassOf, " a b "},
};

} // namespace

TEST(SetupCfgReadTest, EachReaderWithItsDefaults)
{
    TempFolder folder;
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.rule);
        std::string path = folder.file("SETUP.CFG");
        std::filesystem::remove(path);
        if (c.fileText)
            TempFolder::write(path, c.fileText);
        EXPECT_EQ(c.reader(path), c.expected);
    }
}

TEST(SetupCfgReadTest, ConnectionProfileWithoutNetdbIsTheLocalDefault)
{
    TempFolder folder;
    std::string path = folder.file("SETUP.CFG");
    TempFolder::write(path, "[SYSTEM]\r\nGSMC=\r\n");
    ConnectionProfile p = readConnectionProfile(path, "PASS1", "mbwo");
    EXPECT_EQ(p.dbms, "MSS Microsoft SQL Server 6.x");
    EXPECT_EQ(p.database, "kv_cydat");
    EXPECT_EQ(p.userId, "sa");
    EXPECT_EQ(p.dbPass, "mbwo");
    EXPECT_EQ(p.logId, "sa");
    EXPECT_EQ(p.logPass, "mbwo");
    EXPECT_EQ(p.serverName, "PASS1\\KORVENT");
    EXPECT_EQ(p.dbParm, "appname=,host=");
    EXPECT_EQ(localServerName(""), "\\KORVENT");
}

TEST(SetupCfgReadTest, OnlyTheExactZeroAsksForRegistration)
{
    EXPECT_TRUE(registrationRequested("0"));
    for (const char* other : {"1", "00", "", " 0", "O"})
        EXPECT_FALSE(registrationRequested(other)) << '"' << other << '"';
}

TEST(SetupCfgReadTest, DatabasePreselectionNeedsAllThreeKeys)
{
    TempFolder folder;
    std::string path = folder.file("SETUP.CFG");
    EXPECT_FALSE(readDatabasePreselection(path).complete());
    TempFolder::write(path, "[DATABASE]\r\nDataBase=shop\r\nDataFile=dat\\shop_Data.MDF\r\nLogFile=\r\n");
    DatabasePreselection p = readDatabasePreselection(path);
    EXPECT_EQ(p.dataBase, "shop");
    EXPECT_EQ(p.dataFile, "dat\\shop_Data.MDF");
    EXPECT_FALSE(p.complete());
    TempFolder::write(path, "[database]\r\ndatabase=shop\r\ndatafile=a\r\nlogfile=b\r\n");
    EXPECT_TRUE(readDatabasePreselection(path).complete());
}

TEST(SetupCfgReadTest, PreselectedFilesResolveAgainstTheWorkingDirectory)
{
    struct {
        const char* value;
        const char* workingDirectory;
        const char* expected;
    } const cases[] = {
        {"dat\\shop_Data.MDF", "/srv/app", "/srv/app/dat/shop_Data.MDF"}, // relative, "\" as separator
        {"\\dat\\shop_Data.MDF", "/srv/app/", "/srv/app/dat/shop_Data.MDF"}, // one leading "\" dropped
        {"dat/shop_Data.MDF", "/", "/dat/shop_Data.MDF"}, // at the root
        {"/x/shop_Data.MDF", "/srv/app", "/x/shop_Data.MDF"}, // absolute: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvePreselectedFile(c.value, c.workingDirectory), c.expected) << c.value;
}

namespace {

class SetupCfgWriteTest : public ::testing::Test {
protected:
    TempFolder m_folder;
    std::string m_path = m_folder.file("SETUP.CFG");
};

// A shipped file as a site may have edited it: comments, blank lines, keys in another
// case and order, sections the writers do not touch, a GBK company name.
const std::string kShipped = "; kitchen pass\r\n"
                             "[SYSTEM]\r\n"
                             "GSMC="
    + kCompanyGbk
    + "\r\n"
      "net_loc = 0\r\n"
      "\r\n"
      "[NETDB]\r\n"
      "dbms=MSS Microsoft SQL Server 6.x\r\n"
      "ServerName = OLD\\KORVENT\r\n"
      "DBParm=appname=,host=\r\n"
      "UserId=kitchen\r\n"
      "\r\n"
      "[CTSY]\r\n"
      "CTBM=02\r\n";

const RegistrationRecord kRegistration{"sa", "pw1", "金龙酒家", "PASS1\\KORVENT"};
const AttachRecord kAttach{"MSS Microsoft SQL Server 6.x", "pw2", "shop", "PASS2\\KORVENT"};

} // namespace

TEST_F(SetupCfgWriteTest, BothWritersKeyOrdersToTheByte)
{
    const std::string netdbHead = "[NETDB]\r\nDBMS=MSS Microsoft SQL Server 6.x\r\n";
    struct {
        const char* rule;
        std::string before;
        std::function<bool(const std::string&)> writer;
        std::string expected;
    } const cases[] = {
        {"registration into an empty file", "",
            [](const std::string& p) { return writeRegistrationRecord(p, kRegistration); },
            "[SYSTEM]\r\nNet_Loc=1\r\n" + netdbHead + "UserId=sa\r\nDBPass=pw1\r\nLogId=sa\r\nLogPass=pw1\r\nDataBase="
                + kCompanyGbk + "\r\nServerName=PASS1\\KORVENT\r\n"},
        {"attach into an empty file", "", [](const std::string& p) { return writeAttachRecord(p, kAttach); },
            "[SYSTEM]\r\nNet_Loc=1\r\n" + netdbHead
                + "DBPass=pw2\r\nLogPass=pw2\r\nDataBase=shop\r\nServerName=PASS2\\KORVENT\r\n"},
        {"registration over the shipped file", kShipped,
            [](const std::string& p) { return writeRegistrationRecord(p, kRegistration); },
            "; kitchen pass\r\n[SYSTEM]\r\nGSMC=" + kCompanyGbk + "\r\nNet_Loc=1\r\n\r\n" + netdbHead
                + "ServerName=PASS1\\KORVENT\r\nDBParm=appname=,host=\r\nUserId=sa\r\n"
                  "DBPass=pw1\r\nLogId=sa\r\nLogPass=pw1\r\nDataBase="
                + kCompanyGbk + "\r\n\r\n[CTSY]\r\nCTBM=02\r\n"},
        {"attach over the shipped file keeps UserId", kShipped,
            [](const std::string& p) { return writeAttachRecord(p, kAttach); },
            "; kitchen pass\r\n[SYSTEM]\r\nGSMC=" + kCompanyGbk + "\r\nNet_Loc=1\r\n\r\n" + netdbHead
                + "ServerName=PASS2\\KORVENT\r\nDBParm=appname=,host=\r\nUserId=kitchen\r\n"
                  "DBPass=pw2\r\nLogPass=pw2\r\nDataBase=shop\r\n\r\n[CTSY]\r\nCTBM=02\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempFolder::write(m_path, c.before);
        EXPECT_TRUE(c.writer(m_path));
        EXPECT_EQ(TempFolder::contents(m_path), c.expected);
    }
}

TEST_F(SetupCfgWriteTest, WhatTheWritersStoreReadsBackAtStartUp)
{
    TempFolder::write(m_path, kShipped);
    const RegistrationRecord awkward{"kitchen", "\"quoted\"", "分店 一", "  padded\\KORVENT "};
    ASSERT_TRUE(writeRegistrationRecord(m_path, awkward));
    ConnectionProfile p = readConnectionProfile(m_path, "PC", "unused");
    EXPECT_EQ(p.userId, "kitchen");
    EXPECT_EQ(p.logId, "kitchen");
    EXPECT_EQ(p.dbPass, "\"quoted\"");
    EXPECT_EQ(p.logPass, "\"quoted\"");
    EXPECT_EQ(p.database, "分店 一");
    EXPECT_EQ(p.serverName, "  padded\\KORVENT ");
    EXPECT_FALSE(registrationRequested(readNetLoc(m_path)));
    EXPECT_EQ(readCompanyName(m_path), kCompanyUtf8);
    EXPECT_EQ(readPassWindowRestaurantCode(m_path), "02");
}

TEST_F(SetupCfgWriteTest, NothingIsWrittenWithoutTheFile)
{
    EXPECT_FALSE(writeRegistrationRecord(m_path, kRegistration));
    EXPECT_FALSE(writeAttachRecord(m_path, kAttach));
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(SetupCfgWriteTest, KeepsPermissionsAndLeavesNoTemporaryFile)
{
    TempFolder::write(m_path, kShipped);
    ASSERT_EQ(::chmod(m_path.c_str(), 0600), 0);
    ASSERT_TRUE(writeAttachRecord(m_path, kAttach));
    ASSERT_TRUE(writeRegistrationRecord(m_path, kRegistration));
    struct stat st { };
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), 1);
}

TEST_F(SetupCfgWriteTest, AValueThatCannotBeStoredIsSkippedAndTheRestWritten)
{
    for (const char* password : {"pw\r\n[SYSTEM]\r\nNet_Loc=0", "pw\xF0\x9F\x8D\x9C"}) {
        SCOPED_TRACE(password);
        TempFolder::write(m_path, "[NETDB]\r\nDBPass=old\r\n");
        EXPECT_FALSE(writeAttachRecord(m_path, {"MSS Microsoft SQL Server 6.x", password, "shop", "S\\KORVENT"}));
        EXPECT_EQ(TempFolder::contents(m_path),
            "[NETDB]\r\nDBPass=old\r\nDBMS=MSS Microsoft SQL Server 6.x\r\n"
            "DataBase=shop\r\nServerName=S\\KORVENT\r\n[SYSTEM]\r\nNet_Loc=1\r\n");
    }
}
