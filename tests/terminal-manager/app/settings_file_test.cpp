#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/link/AppError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

using platform::text::utf8ToGbk;
using tavrin::Tmystream;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A settings file image from plain text lines (UTF-8 in the test, GBK on disk).
std::string storedFile(const std::vector<std::string>& utf8Lines)
{
    std::string text;
    for (const auto& line : utf8Lines)
        text += utf8ToGbk(line) + "\r\n";
    return tavrin::negateBytes(text);
}

class SettingsFileTest : public ::testing::Test {
protected:
    TempFolder m_dir{"settings_file"};
    std::string m_file = m_dir.file("tavrin.dat");
};

} // namespace

TEST(SettingsText, EveryByteIsStoredNegated)
{
    struct Case {
        std::string plain;
        std::vector<unsigned char> stored;
    } cases[] = {
        {"[", {0xA5}}, {"] ==", {0xA3, 0xE0, 0xC3, 0xC3}}, {"\r\n", {0xF3, 0xF6}}, {"-1", {0xD3, 0xCF}},
        {std::string("\x00\x80\x01\xFF", 4), {0x00, 0x80, 0xFF, 0x01}}, // 0 and 0x80 are their own negation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytesOf(tavrin::negateBytes(c.plain)), c.stored);
        EXPECT_EQ(tavrin::negateBytes(tavrin::negateBytes(c.plain)), c.plain);
    }
}

TEST(SettingsText, FindsTheFirstLineHoldingTheBracketedKey)
{
    const std::vector<std::string> lines = {
        "[a] ==x==y", // only the first "==" ends the key part
        "[note] ==see [b] first", // the bracketed form of b inside an earlier value
        "[b] ==real",
        "[a] ==second", // a key stored twice: the first counts
        "[c]plain", // no "==": the line without its first character
    };
    struct Case {
        std::string key, value;
    } cases[] = {
        {"a", "x==y"},
        {"b", "see [b] first"},
        {"c", "c]plain"},
        {"missing", ""},
        {"A", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::readSettingFromLines(lines, c.key), c.value) << c.key;

    auto written = lines;
    tavrin::writeSettingToLines(written, "a", "1");
    tavrin::writeSettingToLines(written, "b", "2");
    tavrin::writeSettingToLines(written, "c", "3");
    tavrin::writeSettingToLines(written, "d", "4\r\n[a] ==injected");
    EXPECT_EQ(written,
        (std::vector<std::string>{
            "[a] ==1", "[note] ==2", "[b] ==real", "[a] ==second", "[3", "[d] ==4  [a] ==injected"}));
}

TEST(SettingsText, LinesEndAtCrLfOrCrLf)
{
    EXPECT_EQ(tavrin::splitSettingLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(tavrin::splitSettingLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(tavrin::splitSettingLines("").empty());
    EXPECT_EQ(tavrin::joinSettingLines({"a", "b"}), "a\r\nb\r\n");
}

TEST(SettingsText, OnlyMinusOneIsTrue)
{
    EXPECT_TRUE(tavrin::settingIsTrue("-1"));
    for (const char* value : {"1", "True", "true", "", "0", " -1", "-1 "})
        EXPECT_FALSE(tavrin::settingIsTrue(value)) << value;
    EXPECT_EQ(tavrin::settingFromBool(true), "-1");
    EXPECT_EQ(tavrin::settingFromBool(false), "0");
}

TEST_F(SettingsFileTest, FirstWriteCreatesTheKnownBytes)
{
    Tmystream file(m_file, Tmystream::Mode::ReadWrite);
    file.WriteSetting(utf8ToGbk("通讯端口"), "Com1");
    EXPECT_EQ(bytesOf(readFile(m_file)),
        (std::vector<unsigned char>{0xA5, 0x33, 0x58, 0x2F, 0x4A, 0x4A, 0x35, 0x41, 0x26, 0xA3, 0xE0, 0xC3, 0xC3, 0xBD,
            0x91, 0x93, 0xCF, 0xF3, 0xF6}));
    EXPECT_EQ(Tmystream(m_file, Tmystream::Mode::ReadOnly).ReadSetting(utf8ToGbk("通讯端口")), "Com1");
}

TEST_F(SettingsFileTest, RewritingOneKeyKeepsTheOthersAndLeavesNoOldBytes)
{
    writeFile(m_file, storedFile({"[点菜清单] ==-1", "[领班机号] ==201201201", "[通讯端口] ==Com1"}));
    {
        Tmystream file(m_file, Tmystream::Mode::ReadWrite);
        file.WriteSetting(utf8ToGbk("领班机号"), utf8ToGbk("5"));
        file.WriteSetting(utf8ToGbk("求助机号"), utf8ToGbk("领班"));
    }
    EXPECT_EQ(
        readFile(m_file), storedFile({"[点菜清单] ==-1", "[领班机号] ==5", "[通讯端口] ==Com1", "[求助机号] ==领班"}));

    Tmystream reader(m_file, Tmystream::Mode::ReadOnly);
    EXPECT_TRUE(tavrin::settingIsTrue(reader.ReadSetting(utf8ToGbk("点菜清单"))));
    EXPECT_EQ(reader.ReadSetting(utf8ToGbk("求助机号")), utf8ToGbk("领班"));
    EXPECT_EQ(reader.ReadSetting(utf8ToGbk("结帐单")), "");

    // Written through a temporary file renamed into place: nothing else is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(SettingsFileTest, EveryCallRereadsTheFile)
{
    Tmystream file(m_file, Tmystream::Mode::ReadWrite);
    EXPECT_EQ(file.ReadSetting("k"), "");
    writeFile(m_file, storedFile({"[k] ==from another writer"}));
    EXPECT_EQ(file.ReadSetting("k"), "from another writer");
}

TEST_F(SettingsFileTest, CorruptFileReadsWithoutHarm)
{
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919 + 13) % 256);
    garbage += std::string("\xA5\x00\xA3", 3); // "[", NUL, "]" stored
    writeFile(m_file, garbage);

    Tmystream file(m_file, Tmystream::Mode::ReadWrite);
    (void)file.ReadSetting(utf8ToGbk("通讯端口"));
    (void)file.ReadSetting(std::string(1, '\0'));
    file.WriteSetting("k", "v");
    EXPECT_EQ(file.ReadSetting("k"), "v");
}

TEST_F(SettingsFileTest, OpenFailuresAreFileErrorsOfTheirKind)
{
    try {
        Tmystream file(m_file, Tmystream::Mode::ReadOnly);
        FAIL() << "a missing file opened for reading";
    } catch (const tavrin::AppError& e) {
        EXPECT_EQ(e.kind(), tavrin::ErrorKind::FileOpen);
    }
    try {
        Tmystream file(m_dir.file("no-folder/tavrin.dat"), Tmystream::Mode::ReadWrite);
        FAIL() << "a file created in a missing folder";
    } catch (const tavrin::AppError& e) {
        // Creating is not opening: not the file-open kind.
        EXPECT_EQ(e.kind(), tavrin::ErrorKind::Other);
        EXPECT_EQ(e.className(), tavrin::kFileCreateErrorClass);
    }
    writeFile(m_file, "");
    Tmystream reader(m_file, Tmystream::Mode::ReadOnly);
    EXPECT_THROW(reader.WriteSetting("k", "v"), tavrin::AppError);
    EXPECT_EQ(readFile(m_file), "");
}

TEST_F(SettingsFileTest, AFolderInPlaceOfTheFileIsItsReadError)
{
    std::filesystem::create_directory(m_file);
    Tmystream file(m_file, Tmystream::Mode::ReadOnly);
    try {
        (void)file.ReadSetting("k");
        FAIL() << "a folder read as settings";
    } catch (const tavrin::AppError& e) {
        EXPECT_EQ(e.className(), tavrin::kReadErrorClass);
        std::string message = e.what();
        EXPECT_NE(message.find(m_file), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EISDIR)), std::string::npos) << message;
    }
}

TEST_F(SettingsFileTest, SeveralKeysAtOnceGiveTheFileOfOneWriteAfterAnother)
{
    std::vector<std::pair<std::string, std::string>> entries{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", "4"}};
    std::string single = m_dir.file("single.dat");
    for (const std::string& path : {m_file, single})
        Tmystream(path, Tmystream::Mode::ReadWrite).WriteSetting("b", "old");
    Tmystream(m_file, Tmystream::Mode::ReadWrite).WriteSettings(entries);
    Tmystream one(single, Tmystream::Mode::ReadWrite);
    for (const auto& [key, value] : entries)
        one.WriteSetting(key, value);
    EXPECT_EQ(readFile(m_file), readFile(single));
    EXPECT_EQ(tavrin::negateBytes(readFile(m_file)), "[b] ==2\r\n[a] ==4\r\n[c] ==3\r\n");
}

// A disk of its own under the settings file, full and then read-only: each failure
// names the file and says what is wrong with its disk, and the file keeps what it held.
TEST_F(SettingsFileTest, AFullOrReadOnlyDiskIsNamedInTheError)
{
    testsupport::SmallDisk disk(m_dir.file("disk"), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string file = disk.folder() + "/tavrin.dat";
    Tmystream(file, Tmystream::Mode::ReadWrite).WriteSetting("k", "old");
    const std::string before = readFile(file);
    struct Case {
        const char* step;
        std::function<void()> run;
        std::string className; // empty: the file-open kind
        std::string opening; // how the message starts
        std::string path;
        const char* fault;
    };
    const std::string added = disk.folder() + "/new.dat";
    // The disk full first, then read-only.
    const Case cases[] = {
        {"a write", [&] { Tmystream(file, Tmystream::Mode::ReadWrite).WriteSetting("k", std::string(4096, 'x')); },
            std::string(tavrin::kWriteErrorClass), "Stream write error: \"" + file + "\". ", file, "full"},
        {"an open for writing", [&] { Tmystream opened(file, Tmystream::Mode::ReadWrite); }, "",
            "Cannot open file \"" + file + "\". ", file, "read-only"},
        {"a new file", [&] { Tmystream created(added, Tmystream::Mode::ReadWrite); },
            std::string(tavrin::kFileCreateErrorClass), "Cannot create file \"" + added + "\". ", added, "read-only"},
    };
    ASSERT_TRUE(disk.fill());
    for (const Case& c : cases) {
        if (c.fault == std::string("read-only") && !disk.makeReadOnly())
            FAIL() << "cannot make the disk read-only";
        try {
            c.run();
            ADD_FAILURE() << c.step << " succeeded on a " << c.fault << " disk";
        } catch (const tavrin::AppError& e) {
            const std::string message = e.what();
            if (c.className.empty()) {
                EXPECT_EQ(e.kind(), tavrin::ErrorKind::FileOpen) << c.step;
            } else {
                EXPECT_EQ(e.className(), c.className) << c.step;
            }
            EXPECT_EQ(message.rfind(c.opening, 0), 0u) << message;
            const std::string named
                = "the disk of '" + c.path + "' is " + c.fault + ": the file system on '" + disk.folder() + "'";
            EXPECT_NE(message.find(named), std::string::npos) << message;
        }
        EXPECT_EQ(readFile(file), before) << c.step;
    }
    EXPECT_EQ(Tmystream(file, Tmystream::Mode::ReadOnly).ReadSetting("k"), "old");
}
