#include "dish-serving/connectivity/ScriptedRas.h"
#include "dish-serving/connectivity/n_ras_pro.h"
#include "dish-serving/startup/Globals.h"

#include "platform/text/Gbk.h"
#include "platform/winmsg/RegisteredMessages.h"
#include "platform/winmsg/Window.h"
#include "tests/support/TempFolder.h"
#include "window-platform/gui/Pointer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

using namespace quillet;

namespace {

// Each test gets its own message folder, named by the environment as in production.
class RasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("WINMSG_DIR", m_temp.file("msg").c_str(), 1);
        gs_connection_name = "8888";
        gb_has_connected = true;
    }
    void TearDown() override
    {
        ::unsetenv("WINMSG_DIR");
        gs_connection_name = "8888";
    }

    testsupport::TempFolder m_temp{"ras-test"};
};

std::string field(const char* text) { return platform::text::gbkToUtf8(text); }

} // namespace

TEST(RasTexts, StateTexts)
{
    struct Case {
        std::int16_t state;
        const char* text;
    };
    for (const Case& c : {Case{0, "正在打开端口..."}, Case{5, "正在验证用户名和密码..."}, Case{12, "Ack验证..."},
             Case{14, "用户名和密码验证成功，请等待..."}, Case{17, "等待回拨..."}, Case{8192, "已经连接上了！"},
             Case{18, "......"}, Case{8193, "......"}, Case{-1, "......"}})
        EXPECT_EQ(n_ras_pro::of_statustext(c.state), c.text) << c.state;
    for (std::int16_t s = 0; s <= 17; ++s)
        EXPECT_NE(n_ras_pro::of_statustext(s), "......") << s;
}

TEST(RasTexts, ErrorTexts)
{
    EXPECT_EQ(n_ras_pro::of_errortext(691), "\n错误代码: 691。\n\n口令验证失败，请再试一次或与系统管理员联系");
    EXPECT_EQ(n_ras_pro::of_errortext(600), "\n错误代码: 600。\n\n计算机配置错误：端口状态未知，");
    EXPECT_EQ(n_ras_pro::of_errortext(715), "\n错误代码: 715。\n\n计算机配置错误：X.25检测出错");
    EXPECT_EQ(n_ras_pro::of_errortext(721), "\n错误代码: 721。\n\n没有可用的ISDN线路");
    EXPECT_EQ(n_ras_pro::of_errortext(599), "\n错误代码: 599。\n\n");
    EXPECT_EQ(n_ras_pro::of_errortext(1), "\n错误代码: 1。\n\n");
    EXPECT_EQ(n_ras_pro::of_errortext(0), "\n错误代码: 0。\n\n");
    EXPECT_EQ(n_ras_pro::of_errortext(722), std::nullopt);
    EXPECT_EQ(n_ras_pro::of_errortext(8192), std::nullopt);
    // Every code of the table has a text of its own after the heading.
    for (std::int16_t code = 600; code <= 721; ++code) {
        std::string heading = "\n错误代码: " + std::to_string(code) + "。\n\n";
        auto text = n_ras_pro::of_errortext(code);
        ASSERT_TRUE(text) << code;
        EXPECT_GT(text->size(), heading.size()) << code;
    }
}

TEST_F(RasTest, EntryMissingTextNamesTheEntryReadAtCallTime)
{
    EXPECT_EQ(n_ras_pro::of_errortext(623),
        "\n错误代码: 623。\n\n你需要在拨号网络中建立一个必须叫【8888】的拨号连接！\n\n< "
        "注意！！对方计算机的名称一定要叫【8888】！！ >\n\n现在就创建这个拨号连接吗？");
    gs_connection_name = "总店";
    std::string text = *n_ras_pro::of_errortext(623);
    EXPECT_NE(text.find("必须叫【总店】的"), std::string::npos);
    EXPECT_NE(text.find("一定要叫【总店】！！"), std::string::npos);
}

TEST_F(RasTest, MessageNumberIsRegisteredOnceForEveryProcess)
{
    n_ras_pro ras;
    std::uint16_t number = ras.of_getmessagenr();
    EXPECT_GE(number, 0xC000);
    EXPECT_EQ(ras.of_getmessagenr(), number);
    // Another name gets another number; the same name in other letter case the same.
    EXPECT_NE(RegisterWindowMessageA("SomethingElse"), number);
    EXPECT_EQ(RegisterWindowMessageA("rasdialevent"), number);

    pid_t child = ::fork();
    if (child == 0) {
        n_ras_pro other;
        ::_exit(other.of_getmessagenr() == number ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RasTest, MessageNumberFallsBackWhenNothingCanBeRegistered)
{
    testsupport::TempFolder::write(m_temp.file("plain"), "not a folder");
    ::setenv("WINMSG_DIR", m_temp.file("plain").c_str(), 1);
    EXPECT_EQ(n_ras_pro().of_getmessagenr(), 52429);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(std::string_view("a\nb")), 0u);
}

TEST_F(RasTest, DialFillsTheRecordAndCutsLongFields)
{
    ScriptedRas fake;
    fake.setDialAnswer(0, 77);
    n_ras_pro ras(fake);
    std::string longName(300, 'u');
    // 127 ASCII bytes then a two-byte character: the character does not fit in 128.
    std::string phone = std::string(127, '1') + "号";
    ASSERT_EQ(ras.of_dial(phone, longName, std::string(260, 'p'), 0x12345678), 0);
    ASSERT_EQ(fake.dials().size(), 1u);
    const ScriptedRas::Dial& dial = fake.dials()[0];
    EXPECT_EQ(dial.parameters.dwsize, 1052u);
    EXPECT_EQ(dial.notifierType, 0xFFFFFFFFu);
    EXPECT_EQ(dial.notifier, 0x12345678); // the whole handle, not its low 16 bits
    EXPECT_EQ(field(dial.parameters.szentryname), "8888");
    EXPECT_EQ(field(dial.parameters.szphonenumber), std::string(127, '1'));
    EXPECT_EQ(dial.parameters.szcallbacknumber[0], '\0');
    EXPECT_EQ(field(dial.parameters.szusername), std::string(256, 'u'));
    EXPECT_EQ(field(dial.parameters.szpassword), std::string(256, 'p'));
    EXPECT_EQ(field(dial.parameters.szdomain), "*");
    EXPECT_EQ(ras.il_rascon, 77u);
    EXPECT_FALSE(gb_has_connected);

    // The entry's Chinese name goes as GBK.
    gs_connection_name = "总店";
    ras.of_dial("1", "u", "p", 1);
    EXPECT_EQ(std::string(fake.dials()[1].parameters.szentryname), platform::text::utf8ToGbk("总店"));
}

TEST_F(RasTest, FailedDialStillClearsTheHandleAndTheFlag)
{
    ScriptedRas fake;
    fake.setDialAnswer(0, 5);
    n_ras_pro ras(fake);
    ras.of_dial("1", "u", "p", 1);
    ASSERT_EQ(ras.il_rascon, 5u);
    gb_has_connected = true;
    fake.setDialAnswer(633, 9);
    EXPECT_EQ(ras.of_dial("1", "u", "p", 1), 633);
    EXPECT_EQ(ras.il_rascon, 0u);
    EXPECT_FALSE(gb_has_connected);
}

TEST_F(RasTest, ProgressArrivesAtTheWindowUnderTheMessageNumber)
{
    auto folder = platform::winmsg::MessageFolder::open();
    ASSERT_TRUE(folder);
    auto window = platform::winmsg::Window::create(*folder, "Dialler", "dial");
    ASSERT_TRUE(window);
    std::vector<platform::winmsg::Message> got;
    window->setHandler([&](const platform::winmsg::ReceivedMessage& m) {
        got.push_back(m.message);
        return 0;
    });

    ScriptedRas fake;
    n_ras_pro ras(fake);
    std::uint16_t number = ras.of_getmessagenr();
    std::vector<ScriptedRas::Progress> steps;
    for (std::uint32_t state = 0; state <= 17; ++state)
        steps.push_back({state, 0});
    steps.push_back({8192, 0});
    steps.push_back({5, 691});
    fake.setProgress(*folder, number, steps);
    ASSERT_EQ(ras.of_dial("1", "u", "p", window->handle()), 0);

    while (got.size() < steps.size())
        ASSERT_TRUE(window->processMessages(5000)) << got.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(got[i].message, number);
        EXPECT_EQ(got[i].wParam, steps[i].state);
        EXPECT_EQ(got[i].lParam, steps[i].error);
    }
    EXPECT_EQ(n_ras_pro::of_statustext(static_cast<std::int16_t>(got[18].wParam)), "已经连接上了！");
}

TEST_F(RasTest, StatusGivesTheStateOrTheErrorAndZeroForAFailingCall)
{
    ScriptedRas fake;
    fake.setDialAnswer(0, 42);
    n_ras_pro ras(fake);
    ras.of_dial("1", "u", "p", 1);
    fake.queueStatus(ScriptedRas::Progress{8192, 0});
    fake.queueStatus(ScriptedRas::Progress{3, 678});
    fake.queueStatus(std::nullopt);
    EXPECT_EQ(ras.of_getstatus(), 8192);
    EXPECT_EQ(ras.of_getstatus(), 678);
    EXPECT_EQ(ras.of_getstatus(), 0);
    EXPECT_EQ(fake.statusCalls(), (std::vector<std::uint32_t>{42, 42, 42}));
}

TEST_F(RasTest, HangUpShowsTheHourglassAndKeepsTheHandle)
{
    ScriptedRas fake;
    fake.setDialAnswer(0, 42);
    n_ras_pro ras(fake);
    ras.of_dial("1", "u", "p", 1);
    wp::RecordedPointers pointer;
    ras.of_hangup();
    EXPECT_EQ(pointer.log(), (std::vector<wp::Pointer>{wp::Pointer::HourGlass, wp::Pointer::Arrow}));
    EXPECT_EQ(fake.hangUps(), (std::vector<std::uint32_t>{42}));
    EXPECT_TRUE(gb_has_connected);
    EXPECT_EQ(ras.il_rascon, 42u);
}

TEST_F(RasTest, ThisPlatformHasNoDialUpDevice)
{
    n_ras_pro ras;
    EXPECT_EQ(ras.of_dial("123", "u", "p", 1), 608);
    EXPECT_EQ(ras.il_rascon, 0u);
    EXPECT_EQ(ras.of_getstatus(), 608);
    EXPECT_EQ(*n_ras_pro::of_errortext(608), "\n错误代码: 608。\n\n设备不存在");
    wp::RecordedPointers pointer;
    ras.of_hangup();
}
