#include "tests/support/TempFolder.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/SettingsFieldRules.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/link/AppError.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::text::utf8ToGbk;
using tavrin::SettingKey;
using tavrin::TerminalSettings;
using tavrin::Tmystream;
using tavrin::WaitTimeOutcome;
using testsupport::TempFolder;

namespace {

class TerminalSettingsTest : public ::testing::Test {
protected:
    void store(SettingKey key, const std::string& utf8Value)
    {
        Tmystream(m_file, Tmystream::Mode::ReadWrite).WriteSetting(tavrin::settingKeyName(key), utf8ToGbk(utf8Value));
    }
    std::string stored(SettingKey key) const
    {
        return Tmystream(m_file, Tmystream::Mode::ReadOnly).ReadSetting(tavrin::settingKeyName(key));
    }

    TempFolder m_dir{"terminal_settings"};
    std::string m_file = m_dir.file("tavrin.dat");
    tavrin::TerminalTable m_table;
};

} // namespace

TEST(SettingsPath, BesideTheProgramWithItsExtensionReplaced)
{
    tavrin::setProgramPath("/opt/pos/tavrin.exe");
    EXPECT_EQ(tavrin::settingsFilePath(), "/opt/pos/tavrin.dat");
    tavrin::setProgramPath("/opt/pos/tavrin");
    EXPECT_EQ(tavrin::settingsFilePath(), "/opt/pos/tavrin.dat");
    tavrin::setProgramPath("");
}

TEST_F(TerminalSettingsTest, WithoutAFileEverythingKeepsItsDefault)
{
    TerminalSettings values;
    values.captainTerminal = "007";
    tavrin::LoadSettings(m_file, values);
    EXPECT_FALSE(values.printOrderTicket || values.performCheckout || values.printBill || values.printConsumptionList
        || values.printReturnTicket || values.printTableChangeTicket || values.printTableMergeTicket);
    EXPECT_EQ(values.captainTerminal, "201");
    EXPECT_EQ(values.helpTerminal, "201");
    EXPECT_EQ(values.modePort, "Com1");
    EXPECT_EQ(values.idleTimeoutMs, 6000000.0);
    EXPECT_EQ(values.waitTimeSetting, 60);
    EXPECT_EQ(values.waitTime, 60.0);
    EXPECT_FALSE(values.loaded);
    EXPECT_FALSE(std::filesystem::exists(m_file)) << "loading creates nothing";
}

TEST_F(TerminalSettingsTest, LoadsEveryKey)
{
    store(SettingKey::PrintOrderTicket, "-1");
    store(SettingKey::PerformCheckout, "1");
    store(SettingKey::PrintBill, "true");
    store(SettingKey::PrintReturnTicket, "-1");
    store(SettingKey::CaptainTerminal, "12");
    store(SettingKey::HelpTerminal, "");
    store(SettingKey::PortName, "Com3");
    store(SettingKey::IdleTimeout, "1.5");
    store(SettingKey::AnswerWaitTime, "45");

    TerminalSettings values;
    tavrin::LoadSettings(m_file, values);
    EXPECT_TRUE(values.printOrderTicket);
    EXPECT_FALSE(values.performCheckout) << "only -1 is true";
    EXPECT_FALSE(values.printBill);
    EXPECT_TRUE(values.printReturnTicket);
    EXPECT_EQ(values.captainTerminal, "12");
    EXPECT_EQ(values.helpTerminal, "201") << "an empty value keeps the default";
    EXPECT_EQ(values.modePort, "Com3");
    EXPECT_EQ(values.idleTimeoutMs, 90000.0);
    EXPECT_EQ(values.waitTimeSetting, 45);
    EXPECT_EQ(values.waitTime, 45.0);
    EXPECT_TRUE(values.loaded);
}

TEST_F(TerminalSettingsTest, ValuesThatDoNotFitAreIgnoredOnLoading)
{
    struct Case {
        const char* waitTime;
        int expected;
        const char* idleMinutes;
        double expectedIdleMs;
    } cases[] = {
        {"65535", 65535, "0", 0.0},
        {"65536", 77, "abc", 1.0}, // 16 bits would make it 0
        {"70000", 77, "1e3", 1.0},
        {"-1", 77, "inf", 1.0},
        {"4x", 77, "", 1.0},
        {" 31 ", 31, " 2 ", 120000.0},
    };
    for (const auto& c : cases) {
        store(SettingKey::AnswerWaitTime, c.waitTime);
        store(SettingKey::IdleTimeout, c.idleMinutes);
        TerminalSettings values;
        values.waitTimeSetting = 77;
        values.waitTime = 77.0;
        values.idleTimeoutMs = 1.0;
        tavrin::LoadSettings(m_file, values);
        EXPECT_EQ(values.waitTimeSetting, c.expected) << c.waitTime;
        EXPECT_EQ(values.waitTime, c.expected) << c.waitTime;
        EXPECT_EQ(values.idleTimeoutMs, c.expectedIdleMs) << c.idleMinutes;
    }
}

TEST_F(TerminalSettingsTest, SavingWritesThePageOptionsAndKeepsThePortAndWaitTime)
{
    store(SettingKey::PortName, "Com2");
    store(SettingKey::AnswerWaitTime, "45");
    TerminalSettings values;
    values.performCheckout = true;
    values.printTableMergeTicket = true;
    values.captainTerminal = "5";
    tavrin::SaveSettings(m_file, values, "30");

    EXPECT_EQ(stored(SettingKey::PerformCheckout), "-1");
    EXPECT_EQ(stored(SettingKey::PrintBill), "0");
    EXPECT_EQ(stored(SettingKey::PrintTableMergeTicket), "-1");
    EXPECT_EQ(stored(SettingKey::HelpTerminal), "201");
    TerminalSettings loaded;
    tavrin::LoadSettings(m_file, loaded);
    EXPECT_TRUE(loaded.performCheckout && loaded.printTableMergeTicket && !loaded.printOrderTicket);
    EXPECT_EQ(loaded.captainTerminal, "5");
    EXPECT_EQ(loaded.idleTimeoutMs, 30 * 60000.0);
    EXPECT_EQ(loaded.modePort, "Com2");
    EXPECT_EQ(loaded.waitTimeSetting, 45);
}

TEST(WaitTimeRule, Decisions)
{
    struct Case {
        const char* rule;
        const char* typed;
        WaitTimeOutcome outcome;
        int value;
    } cases[] = {
        {"empty", "", WaitTimeOutcome::EmptyField, 0},
        {"blanks only", "   ", WaitTimeOutcome::EmptyField, 0},
        {"the value in force", "60", WaitTimeOutcome::Unchanged, 60},
        {"the value in force with a leading zero", "060", WaitTimeOutcome::Unchanged, 60},
        {"30 is too short", "30", WaitTimeOutcome::TooShort, 0},
        {"0 is too short", "0", WaitTimeOutcome::TooShort, 0},
        {"31 is the shortest", "31", WaitTimeOutcome::Applied, 31},
        {"the longest that fits", "65535", WaitTimeOutcome::Applied, 65535},
        {"65536 would be kept as 0", "65536", WaitTimeOutcome::TooLong, 0},
        {"65596 would be kept as the 60 in force", "65596", WaitTimeOutcome::TooLong, 0},
        {"longer than any integer", "99999999999999999999", WaitTimeOutcome::TooLong, 0},
    };
    for (const auto& c : cases) {
        auto decision = tavrin::decideWaitTime(c.typed, 60);
        EXPECT_EQ(decision.outcome, c.outcome) << c.rule;
        EXPECT_EQ(decision.value, c.value) << c.rule;
        bool refused = c.outcome == WaitTimeOutcome::TooShort || c.outcome == WaitTimeOutcome::TooLong;
        EXPECT_EQ(decision.notice.has_value(), refused) << c.rule;
    }
    EXPECT_EQ(tavrin::decideWaitTime("30", 60).notice,
        (tavrin::FieldNotice{utf8ToGbk("提示!"), utf8ToGbk("等待时间必须大于30毫秒")}));
}

TEST_F(TerminalSettingsTest, ApplyingTheWaitTimeWritesOnlyANewValue)
{
    TerminalSettings values;
    EXPECT_EQ(tavrin::Edt_timeExit("30", values, m_table, m_file).outcome, WaitTimeOutcome::TooShort);
    EXPECT_EQ(tavrin::Edt_timeExit("60", values, m_table, m_file).outcome, WaitTimeOutcome::Unchanged);
    EXPECT_FALSE(std::filesystem::exists(m_file)) << "nothing written for a refused or unchanged value";
    EXPECT_EQ(values.waitTimeSetting, 60);

    store(SettingKey::PortName, "Com4");
    EXPECT_EQ(tavrin::Edt_timeExit("31", values, m_table, m_file).outcome, WaitTimeOutcome::Applied);
    EXPECT_EQ(values.waitTimeSetting, 31);
    EXPECT_EQ(values.waitTime, 31.0);
    EXPECT_EQ(stored(SettingKey::AnswerWaitTime), "31");
    EXPECT_EQ(stored(SettingKey::PortName), "Com4");
}

TEST_F(TerminalSettingsTest, AfterAFailedWriteTheNewWaitTimeIsInForceForTheLinkToo)
{
    std::filesystem::create_directory(m_dir.file("folder.dat"));
    const std::string unwritable[] = {m_dir.file("gone/tavrin.dat"), m_dir.file("folder.dat")};
    for (const std::string& path : unwritable) {
        tavrin::TerminalTable table;
        TerminalSettings values;
        // The error reaches the handler; the value is in force in memory already.
        EXPECT_THROW(tavrin::Edt_timeExit("500", values, table, path), tavrin::AppError) << path;
        EXPECT_EQ(values.waitTimeSetting, 500) << path;
        EXPECT_EQ(table.WaitTimeSetting(), 500) << path;
        EXPECT_EQ(table.WaitTime(), 500.0) << path;
        // Typed again, the value is the one in force: nothing more is tried.
        EXPECT_EQ(tavrin::Edt_timeExit("500", values, table, path).outcome, WaitTimeOutcome::Unchanged) << path;
    }
}

TEST(TerminalNumberRule, EmptyOrAbove240IsRefused)
{
    EXPECT_TRUE(tavrin::checkTerminalNumberField("240").accepted);
    EXPECT_TRUE(tavrin::checkTerminalNumberField("1").accepted);

    auto above = tavrin::checkTerminalNumberField("241");
    EXPECT_FALSE(above.accepted);
    EXPECT_EQ(above.notice->text, utf8ToGbk("机号不能大于240!"));
    EXPECT_FALSE(above.replacement.has_value()) << "the text stays";

    auto empty = tavrin::checkTerminalNumberField("  ");
    EXPECT_FALSE(empty.accepted);
    EXPECT_EQ(empty.notice->text, utf8ToGbk("机号不能为空!"));
    EXPECT_EQ(empty.replacement, "201");
}
