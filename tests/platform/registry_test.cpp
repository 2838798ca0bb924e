#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using platform::registry::Registry;
namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        m_file = (m_dir / "config" / "winreg.ini").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    std::string m_file;
};

constexpr const char* kSetup = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\MICROSOFT SQL SERVER\\KORVENT\\Setup";

TEST_F(RegistryTest, MissingFileKeyOrValueReadsEmpty)
{
    Registry registry(m_file);
    EXPECT_EQ(registry.readString(kSetup, "ProductCode"), "");
    ASSERT_TRUE(registry.writeString(kSetup, "ProductCode", "{1}")); // creates the folder too
    EXPECT_EQ(registry.readString(kSetup, "Other"), "");
    EXPECT_EQ(registry.readString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing", "ProductCode"), "");
}

TEST_F(RegistryTest, WritesReadBackUnderTheSameKeyInAnySpelling)
{
    Registry registry(m_file);
    ASSERT_TRUE(registry.writeString(kSetup, "ProductCode", "{ABC}"));
    struct Case {
        const char* rule;
        const char* key;
        const char* value;
    } cases[] = {
        {"exact", kSetup, "ProductCode"},
        {"case of key and value", "hkey_local_machine\\software\\microsoft\\microsoft sql server\\korvent\\SETUP",
            "productcode"},
        {"short root, doubled and trailing separators",
            "HKLM\\SOFTWARE\\\\MICROSOFT\\MICROSOFT SQL SERVER\\KORVENT\\Setup\\", "ProductCode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registry.readString(c.key, c.value), "{ABC}") << c.rule;
    EXPECT_EQ(Registry::normalisedKeyPath("HKLM\\A\\\\B\\"), "HKEY_LOCAL_MACHINE\\A\\B");
}

TEST_F(RegistryTest, ValuesKeepTheirExactTextAndOthersStay)
{
    Registry registry(m_file);
    const char* key = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_TRUE(registry.writeString(key, "tavrin", "  \"/opt/foh/tavrin\" 12  "));
    ASSERT_TRUE(registry.writeString(key, "", "default"));
    ASSERT_TRUE(registry.writeString(kSetup, "ProductCode", "x"));
    EXPECT_EQ(registry.readString(key, "tavrin"), "  \"/opt/foh/tavrin\" 12  ");
    EXPECT_EQ(registry.readString(key, ""), "default");
    ASSERT_TRUE(registry.removeValue(key, "tavrin"));
    EXPECT_EQ(registry.readString(key, "tavrin"), "");
    EXPECT_EQ(registry.readString(kSetup, "ProductCode"), "x");
    // What an INI line cannot carry is refused, and the file stays as it was.
    EXPECT_FALSE(registry.writeString(key, "a=b", "v"));
    EXPECT_FALSE(registry.writeString(key, "n", "line\nbreak"));
    EXPECT_EQ(registry.readString(key, ""), "default");
}

TEST_F(RegistryTest, DefaultFileFollowsTheEnvironment)
{
    ::setenv("REGISTRY_FILE", m_file.c_str(), 1);
    EXPECT_EQ(Registry::defaultFilePath(), m_file);
    ::unsetenv("REGISTRY_FILE");
    ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    EXPECT_EQ(Registry::defaultFilePath(), (m_dir / "winreg.ini").string());
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Registry::defaultFilePath(), "/home/someone/.config/winreg.ini");
}

} // namespace
