#include "dish-serving/startup/DefaultDbPass.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillet;
using testsupport::TempFolder;

TEST(DefaultDbPassTest, TheFirstSourcePresentWins)
{
    TempFolder folder;
    const std::string withKey = folder.file("with-key.ini");
    const std::string emptyKey = folder.file("empty-key.ini");
    const std::string otherSection = folder.file("other-section.ini");
    TempFolder::write(withKey, "[settings]\r\ndefaultdbpass=fromfile\r\n");
    TempFolder::write(emptyKey, "[Settings]\r\nDefaultDBPass=\r\n");
    TempFolder::write(otherSection, "[Other]\r\nDefaultDBPass=wrong\r\n");
    const std::string missing = folder.file("missing.ini");
    struct {
        const char* rule;
        DefaultDbPassSources sources;
        const char* expected;
    } const cases[] = {
        {"the environment over the file", {"fromenv", withKey, "built"}, "fromenv"},
        {"an empty environment value is a value", {"", withKey, "built"}, ""},
        {"the file over the build", {std::nullopt, withKey, "built"}, "fromfile"},
        {"an empty key in the file is a value", {std::nullopt, emptyKey, "built"}, ""},
        {"the key in another section does not count", {std::nullopt, otherSection, "built"}, "built"},
        {"no file: the build's value", {std::nullopt, missing, "built"}, "built"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveDefaultDbPass(c.sources), c.expected) << c.rule;
}

TEST(DefaultDbPassTest, TheProcessSourcesAreTheEnvironmentAndTheFileBesideTheProgram)
{
    ::setenv(kDefaultDbPassVariable, "site", 1);
    DefaultDbPassSources sources = processDefaultDbPassSources();
    EXPECT_EQ(sources.environmentValue, "site");
    EXPECT_EQ(defaultDbPass(), "site");
    ::unsetenv(kDefaultDbPassVariable);
    EXPECT_FALSE(processDefaultDbPassSources().environmentValue);
    EXPECT_EQ(sources.settingsFile, programFolder() + "quillet-settings.ini");
    EXPECT_TRUE(std::filesystem::exists(programFolder() + "default_db_pass_test"));
    EXPECT_EQ(sources.configuredValue, QUILLET_DEFAULT_DB_PASS);
}

TEST(DefaultDbPassTest, RefreshOnChangeIsOnUnlessTurnedOffInTheFileOrTheEnvironment)
{
    TempFolder folder;
    const std::string off = folder.file("off.ini");
    const std::string offWord = folder.file("off-word.ini");
    const std::string on = folder.file("on.ini");
    const std::string blank = folder.file("blank.ini");
    TempFolder::write(off, "[Settings]\r\nRefreshOnChange=0\r\n");
    TempFolder::write(offWord, "[settings]\r\nrefreshonchange= Off \r\n");
    TempFolder::write(on, "[Settings]\r\nRefreshOnChange=1\r\n");
    TempFolder::write(blank, "[Settings]\r\nRefreshOnChange=\r\n");
    const std::string missing = folder.file("missing.ini");
    struct {
        const char* rule;
        SettingSources sources;
        bool expected;
    } const cases[] = {
        {"no file: on", {std::nullopt, missing, "1"}, true},
        {"0 in the file", {std::nullopt, off, "1"}, false},
        {"a word for off, any case and blanks", {std::nullopt, offWord, "1"}, false},
        {"1 in the file", {std::nullopt, on, "1"}, true},
        {"an empty key: the default", {std::nullopt, blank, "1"}, true},
        {"the environment over the file", {"1", off, "1"}, true},
        {"0 in the environment", {"0", on, "1"}, false},
        {"false in the environment", {"FALSE", missing, "1"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveRefreshOnChange(c.sources), c.expected) << c.rule;
    ::unsetenv(kRefreshOnChangeVariable);
    const SettingSources sources = processRefreshOnChangeSources();
    EXPECT_EQ(sources.settingsFile, programFolder() + "quillet-settings.ini");
    EXPECT_EQ(sources.configuredValue, "1");
}
