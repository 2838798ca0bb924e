#include "TempFolder.h"
#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace platform::ini;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        fs::create_directories(m_dir);
        m_path = (m_dir / "SETUP.CFG").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void write(const std::string& text)
    {
        std::ofstream out(m_path, std::ios::binary);
        out << text;
    }
    std::string contents()
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    std::string m_path;
};

} // namespace

TEST_F(IniFileTest, ReadsGiveTheDefaultForWhatIsMissing)
{
    EXPECT_EQ(readString(m_path, "SYSTEM", "GSMC", "none"), "none"); // no file
    write("[SYSTEM]\r\nGSMC = Shop \r\nNet_Loc=0\r\n[NETDB]\r\nDBMS=MSS\r\n");
    EXPECT_EQ(readString(m_path, "system", "gsmc", "none"), "Shop");
    EXPECT_EQ(readString(m_path, "SYSTEM", "DBMS", "none"), "none"); // key of another section
    EXPECT_EQ(readString(m_path, "CTSY", "CTBM", "01"), "01");
    EXPECT_EQ(readInt(m_path, "SYSTEM", "Net_Loc", 7), 0);
    EXPECT_EQ(readInt(m_path, "SYSTEM", "Missing", 7), 7);
}

TEST_F(IniFileTest, WriteReplacesOrAddsAndKeepsEveryOtherByte)
{
    const std::string original = "; shop config\r\n[SYSTEM]\r\nGSMC=Old  \r\n\r\n[NETDB]\r\nServerName = a\\B\r\n";
    write(original);
    ASSERT_TRUE(writeString(m_path, "system", "GSMC", "New"));
    EXPECT_EQ(contents(), "; shop config\r\n[SYSTEM]\r\nGSMC=New\r\n\r\n[NETDB]\r\nServerName = a\\B\r\n");
    ASSERT_TRUE(writeString(m_path, "SYSTEM", "Net_Loc", "1"));
    EXPECT_EQ(contents(), "; shop config\r\n[SYSTEM]\r\nGSMC=New\r\nNet_Loc=1\r\n\r\n[NETDB]\r\nServerName = a\\B\r\n");
    ASSERT_TRUE(writeString(m_path, "DATABASE", "DBNAME", "kv_cydat"));
    EXPECT_EQ(contents(),
        "; shop config\r\n[SYSTEM]\r\nGSMC=New\r\nNet_Loc=1\r\n\r\n[NETDB]\r\nServerName = a\\B\r\n"
        "[DATABASE]\r\nDBNAME=kv_cydat\r\n");
}

TEST_F(IniFileTest, WritesKeepLfFilesAndFilesWithoutAFinalLineEnd)
{
    write("[A]\nx=1");
    ASSERT_TRUE(writeString(m_path, "A", "y", "2"));
    EXPECT_EQ(contents(), "[A]\nx=1\ny=2\n");
    EXPECT_EQ(writeStringToText("", "S", "k", "v"), "[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, GbkNamesAndValues)
{
    ASSERT_TRUE(utf8::writeString(m_path, "SYSTEM", "GSMC", "金龙酒家"));
    EXPECT_EQ(contents(), "[SYSTEM]\r\nGSMC=\xBD\xF0\xC1\xFA\xBE\xC6\xBC\xD2\r\n");
    EXPECT_EQ(utf8::readString(m_path, "SYSTEM", "GSMC", ""), "金龙酒家");
}

TEST_F(IniFileTest, RefusesLineBreaksAndKeepsPermissions)
{
    write("[NETDB]\r\nDBPass=x\r\n");
    ::chmod(m_path.c_str(), 0600);
    EXPECT_FALSE(writeString(m_path, "NETDB", "DBPass", "a\r\n[EVIL]"));
    EXPECT_FALSE(writeString(m_path, "NETDB", "Bad\nKey", "v"));
    EXPECT_EQ(contents(), "[NETDB]\r\nDBPass=x\r\n");
    ASSERT_TRUE(writeString(m_path, "NETDB", "DBPass", "y"));
    struct stat st { };
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, RemoveKeyAndSection)
{
    write("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(removeKey(m_path, "a", "X"));
    EXPECT_EQ(contents(), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(removeSection(m_path, "A"));
    EXPECT_EQ(contents(), "[B]\r\nz=3\r\n");
    EXPECT_EQ(sectionNames(m_path), std::vector<std::string>{"B"});
    auto entries = readSection(m_path, "B");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, "3");
}
