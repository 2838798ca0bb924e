#include "platform/ini/IniFile.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(IniFileTest, HostileValuesReadBackExactlyAsWritten)
{
    const char* values[] = {
        " leading",
        "trailing ",
        "\tboth\t",
        "  ",
        "\"quoted\"",
        "'single'",
        "\"",
        "'",
        "\"\"",
        "a\"",
        "\"a",
        "'a",
        "\" a \"",
        "x\"y'z",
        "",
        "=",
        "a=b",
        "[Other]",
        "; not a comment",
        "key=value ; [x]",
        "\xBD\xF0 \xC1\xFA ",
    };
    for (const char* value : values) {
        write("[Other]\r\nk=other\r\n[S]\r\nk=old\r\n");
        for (int round = 0; round < 2; ++round) // adding then replacing
            ASSERT_TRUE(writeString(m_path, "S", round == 0 ? "new" : "k", value)) << value;
        EXPECT_EQ(readString(m_path, "S", "new", "missing"), value) << contents();
        EXPECT_EQ(readString(m_path, "s", "K", "missing"), value) << contents();
        auto entries = readSection(m_path, "S");
        ASSERT_EQ(entries.size(), 2u) << contents();
        EXPECT_EQ(entries[1].second, value);
        EXPECT_EQ(readString(m_path, "Other", "k", "missing"), "other") << contents();
        EXPECT_EQ(sectionNames(m_path), (std::vector<std::string>{"Other", "S"})) << contents();
    }
    // A value a read leaves as it is stays unquoted, as files written by hand hold them.
    write("");
    ASSERT_TRUE(writeString(m_path, "S", "k", "a b\"c"));
    EXPECT_EQ(contents(), "[S]\r\nk=a b\"c\r\n");
    EXPECT_EQ(storedValue(" a"), "\" a\"");
    EXPECT_EQ(storedValue("a", Quoting::Always), "\"a\"");
}

TEST_F(IniFileTest, NamesThatWouldNotReadBackAreRefusedWithTheReason)
{
    const std::string original = "[Other]\r\nk=1\r\n[S]\r\nk=2\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* reason; // empty: written and read back
    } cases[] = {
        {"S", "[Other]", "begins with \"[\""}, // would hide the section [Other]
        {"S", ";k", "begins with \";\""}, // would read as a comment
        {"S", "a=b", "holds \"=\""}, // the key would end at "="
        {"S", " k", "begins or ends with a blank"},
        {"S", "k ", "begins or ends with a blank"},
        {"S", "\tk", "begins or ends with a blank"},
        {"S", "a\nb", "holds a line break"},
        {"a]b", "k", "holds \"]\""}, // its header would never be found: one more header per write
        {" S", "k", "begins or ends with a blank"},
        {"S\t", "k", "begins or ends with a blank"},
        {"S\r", "k", "holds a line break"},
        {"S", "a]b", ""},
        {"S", "a[b", ""},
        {"S", "a;b", ""},
        {"S", "two words", ""},
        {"[S", "k", ""},
        {"a=b;c", "k", ""},
        {"two words", "k", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        write(original);
        std::string error;
        const bool written = writeString(m_path, c.section, c.key, "v", Quoting::WhereNeeded, &error);
        if (*c.reason) {
            EXPECT_FALSE(written);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_EQ(refusal(c.section, c.key, "v"), error);
            EXPECT_EQ(writeStringToText(original, c.section, c.key, "v"), std::nullopt);
            EXPECT_EQ(contents(), original);
            continue;
        }
        ASSERT_TRUE(written) << error;
        ASSERT_TRUE(writeString(m_path, c.section, c.key, "w"));
        EXPECT_EQ(readString(m_path, c.section, c.key, "missing"), "w");
        EXPECT_EQ(occurrences(contents(), "[" + std::string(c.section) + "]"), 1u) << contents();
        EXPECT_EQ(readString(m_path, "Other", "k", "missing"), "1");
        EXPECT_EQ(readString(m_path, "S", "k", "missing"), "2");
    }
    std::string error;
    EXPECT_FALSE(writeString(m_path, "S", "k", "line\r\nbreak", Quoting::WhereNeeded, &error));
    EXPECT_EQ(error, "the value of the key \"k\" holds a line break") << "the value itself is never shown";
}

// A write that the disk refuses says why as the database server's texts do: the disk
// of the file is full or read-only, and the file system that holds it; the file stays
// as it was. On a real small disk where the test may mount one; the full disk also in
// a child whose every write fails for want of room, which always runs.
TEST_F(IniFileTest, AWriteThatTheDiskRefusesNamesTheDiskAndWhy)
{
    const std::string folder = (m_dir / "disk").string();
    testsupport::SmallDisk disk(folder, 1 << 20);
    const std::string file = disk.mounted() ? folder + "/SETUP.CFG" : m_path;
    const std::string original = "[SYSTEM]\r\nGSMC=shop\r\n";
    testsupport::writeFile(file, original);
    const std::string full = "cannot write " + file + ": the disk of '" + file + "' is full: the file system on '";
    const std::string readOnly = "cannot write " + file + ": the disk of '" + file
        + "' is read-only: the file system on '" + folder + "' takes no writes";

#if !defined(__SANITIZE_ADDRESS__) // where the filter leaves the writer's plain write() alone (FailingWrites.h)
    // In a child: the filter cannot be undone.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string error = "<no seccomp filter>";
        if (testsupport::failWritesWithNoSpace(report[1]))
            writeString(file, "SYSTEM", "Net_Loc", "1", Quoting::WhereNeeded, &error);
        (void)!::write(report[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string fromChild;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        fromChild.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    if (fromChild != "<no seccomp filter>") {
        EXPECT_EQ(fromChild.rfind(full, 0), 0u) << fromChild;
    }
    EXPECT_EQ(testsupport::readFile(file), original);
#endif

    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(disk.fill());
    std::string error;
    EXPECT_FALSE(writeString(file, "SYSTEM", "Net_Loc", "1", Quoting::WhereNeeded, &error));
    EXPECT_EQ(error, full + folder + "' has no room left");
    fs::remove(folder + "/filler");
    ASSERT_TRUE(disk.makeReadOnly());
    error.clear();
    EXPECT_FALSE(writeString(file, "SYSTEM", "Net_Loc", "1", Quoting::WhereNeeded, &error));
    EXPECT_EQ(error, readOnly);
    EXPECT_EQ(testsupport::readFile(file), original);
}
