#include "tests/support/TempFolder.h"

#include "platform/clock/Clock.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/app/ErrorLog.h"
#include "terminal-manager/app/ErrorMessageBox.h"
#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/app/TestRecord.h"
#include "terminal-manager/link/AppError.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/polling/TestGrid.h"
#include "terminal-manager/relay/TxtLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::text::utf8ToGbk;
using tavrin::AppError;
using tavrin::ErrorKind;
using tavrin::ErrorMessage;
using tavrin::MessageBoxIcon;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

class FakeScreen : public tavrin::ScreenCapture {
public:
    enum class Behaviour { Picture, Nothing, Throws };
    Behaviour behaviour = Behaviour::Picture;
    std::vector<int> qualities;

    std::optional<std::string> captureJpeg(int quality) override
    {
        qualities.push_back(quality);
        if (behaviour == Behaviour::Throws)
            throw std::runtime_error("no screen");
        if (behaviour == Behaviour::Nothing)
            return std::nullopt;
        return std::string("\xFF\xD8jpeg", 6);
    }
};

class FakeMessageBox : public tavrin::ErrorMessageBox {
public:
    bool throws = false;
    std::vector<ErrorMessage> shown;
    std::function<void()> onShow;

    void show(const ErrorMessage& message) override
    {
        if (onShow)
            onShow();
        shown.push_back(message);
        if (throws)
            throw std::runtime_error("no display");
    }
};

class AppExceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavrin::setProgramPath(m_dir.file("tavrin"));
        tavrin::setLogClock(&m_clock);
    }
    void TearDown() override
    {
        tavrin::setLogClock(nullptr);
        tavrin::setProgramPath("");
    }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::string text = readFile(m_dir.file("tavrin.txt"));
        for (size_t pos = 0, eol; (eol = text.find("\r\n", pos)) != std::string::npos; pos = eol + 2)
            lines.push_back(text.substr(pos, eol - pos));
        return lines;
    }

    TempFolder m_dir{"app_exception"};
    platform::clock::FakeClock m_clock;
    FakeScreen m_screen;
    FakeMessageBox m_box;
    tavrin::AppExceptionHandler m_handler{m_screen, m_box};
};

ErrorMessage errorBox(const char* utf8Text) { return {MessageBoxIcon::Error, utf8ToGbk("错误"), utf8ToGbk(utf8Text)}; }

ErrorMessage messageFor(const std::exception_ptr& error)
{
    return tavrin::chooseErrorMessage(tavrin::describeException(error));
}

} // namespace

TEST(ErrorLine, Format)
{
    struct Case {
        const char* rule;
        int number;
        std::string caption, className, message, line;
    } cases[] = {
        {"number right-aligned in five", 1, "tavrin", "EConvertError", "'x' is not a valid integer value",
            "    1 2026-12-16 09:30:05 tavrin EConvertError 'x' is not a valid integer value"},
        {"a longer number is written whole", 100000, "t", "E", "m", "100000 2026-12-16 09:30:05 t E m"},
        {"no active window leaves two blanks", 12, "", "EListError", "m", "   12 2026-12-16 09:30:05  EListError m"},
        {"line breaks become blanks", 3, "a\rb", "E", "one\r\ntwo\nthree",
            "    3 2026-12-16 09:30:05 a b E one  two three"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::formatErrorLine(c.number, "2026-12-16 09:30:05", c.caption, c.className, c.message), c.line)
            << c.rule;
}

TEST(ErrorLine, NumberCountsLinesThatHoldAnythingButBlanks)
{
    struct Case {
        std::string log;
        int next;
    } cases[] = {
        {"", 1}, {"    1 x\r\n", 2}, {"a\r\n   \r\n\r\nb\r\n", 3}, // empty lines and lines of blanks do not count
        {"a\nb\rc", 4}, // any line end, an unfinished last line too
        {"[/opt/tavrin]\r\nk=v\r\n    1 e\r\n", 4}, // assertion entries count as well
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::nextErrorNumber(c.log), c.next) << c.log;
}

TEST(ErrorLine, CaptionPart)
{
    EXPECT_EQ(tavrin::captionPart(std::nullopt), "");
    EXPECT_EQ(tavrin::captionPart(std::string()), utf8ToGbk("无标题"));
    std::string longCaption = std::string(253, 'a') + utf8ToGbk("中");
    EXPECT_EQ(tavrin::captionPart(longCaption), std::string(253, 'a')) << "cut to 254 bytes, not inside a character";
}

TEST(ErrorMessageChoice, ByKindWithTheClassNameAndMessageForTheRest)
{
    struct Case {
        const char* rule;
        std::exception_ptr error;
        ErrorMessage message;
    } cases[] = {
        {"automation", std::make_exception_ptr(AppError(ErrorKind::Ole, "m")), errorBox(" OLE主键值错误!")},
        {"division", std::make_exception_ptr(AppError(ErrorKind::DivByZero, "m")), errorBox("除数不能为零!")},
        {"memory", std::make_exception_ptr(AppError(ErrorKind::AccessViolation, "m")),
            errorBox("访问了无效的内存区域!")},
        {"database", std::make_exception_ptr(AppError(ErrorKind::Database, "m")), errorBox("数据库操作出现错误!")},
        {"database engine is a database error",
            std::make_exception_ptr(AppError(ErrorKind::Database, "m", std::string(tavrin::kDatabaseEngineErrorClass))),
            errorBox("数据库操作出现错误!")},
        {"file open", std::make_exception_ptr(AppError(ErrorKind::FileOpen, "m")), errorBox("文件不能打开!")},
        {"conversion", std::make_exception_ptr(AppError(ErrorKind::Convert, "m")), errorBox("非法的类型转换!")},
        {"list index", std::make_exception_ptr(AppError(ErrorKind::ListIndex, "m")), errorBox("数组的下标越界!")},
        {"standard index error", std::make_exception_ptr(std::out_of_range("vector")), errorBox("数组的下标越界!")},
        {"standard conversion error", std::make_exception_ptr(std::invalid_argument("stoi")),
            errorBox("非法的类型转换!")},
        {"creating a file is not opening one",
            std::make_exception_ptr(
                AppError(ErrorKind::Other, "Cannot create file", std::string(tavrin::kFileCreateErrorClass))),
            {MessageBoxIcon::Information, "Information", "EFCreateError:Cannot create file"}},
        {"any other exception", std::make_exception_ptr(std::runtime_error("boom")),
            {MessageBoxIcon::Information, "Information", "std::runtime_error:boom"}},
        {"not an exception at all", std::make_exception_ptr(42),
            {MessageBoxIcon::Information, "Information", "Exception:unknown exception"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageFor(c.error), c.message) << c.rule;
}

TEST_F(AppExceptionTest, FirstErrorsOfAFreshInstallation)
{
    // The line and the picture are on disk before the operator sees the message.
    m_box.onShow = [this] {
        EXPECT_EQ(logLines().size(), m_box.shown.size() + 1);
        EXPECT_TRUE(std::filesystem::exists(m_dir.file("tavrin" + std::to_string(m_box.shown.size() + 1) + ".JPG")));
    };
    m_handler.AppException(std::make_exception_ptr(AppError(ErrorKind::Convert, "'ab' is not\r\nvalid")),
        std::string(utf8ToGbk("点菜机管理")));
    m_handler.AppException(std::make_exception_ptr(std::out_of_range("index 7")), std::nullopt);

    EXPECT_EQ(logLines(),
        (std::vector<std::string>{
            "    1 2026-12-16 09:30:05 " + utf8ToGbk("点菜机管理") + " EConvertError 'ab' is not  valid",
            "    2 2026-12-16 09:30:05  std::out_of_range index 7",
        }));
    EXPECT_EQ(readFile(m_dir.file("tavrin1.JPG")), std::string("\xFF\xD8jpeg", 6));
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("tavrin2.JPG")));
    EXPECT_EQ(m_screen.qualities, (std::vector<int>{20, 20}));
    EXPECT_EQ(m_box.shown, (std::vector<ErrorMessage>{errorBox("非法的类型转换!"), errorBox("数组的下标越界!")}));
}

TEST_F(AppExceptionTest, NumberingRestartsWhenTheLogIsGone)
{
    m_handler.AppException(std::make_exception_ptr(std::runtime_error("a")), std::nullopt);
    m_handler.AppException(std::make_exception_ptr(std::runtime_error("b")), std::nullopt);
    std::filesystem::remove(m_dir.file("tavrin.txt"));
    m_handler.AppException(std::make_exception_ptr(std::runtime_error("c")), std::nullopt);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"    1 2026-12-16 09:30:05  std::runtime_error c"}));
    EXPECT_EQ(readFile(m_dir.file("tavrin1.JPG")), std::string("\xFF\xD8jpeg", 6)) << "an old picture is replaced";
}

TEST_F(AppExceptionTest, AnUnfinishedLastLineIsNotJoined)
{
    writeFile(m_dir.file("tavrin.txt"), "left by hand");
    m_handler.AppException(std::make_exception_ptr(std::runtime_error("x")), std::nullopt);
    EXPECT_EQ(
        logLines(), (std::vector<std::string>{"left by hand", "    2 2026-12-16 09:30:05  std::runtime_error x"}));
}

TEST_F(AppExceptionTest, MessageIsShownWhenTheLogAndThePictureFail)
{
    // The program's folder is gone: neither the log line nor the picture can be written.
    tavrin::setProgramPath(m_dir.file("gone/tavrin"));
    for (auto behaviour :
        {FakeScreen::Behaviour::Picture, FakeScreen::Behaviour::Nothing, FakeScreen::Behaviour::Throws}) {
        m_screen.behaviour = behaviour;
        m_handler.AppException(std::make_exception_ptr(AppError(ErrorKind::FileOpen, "m")), std::nullopt);
    }
    EXPECT_EQ(m_box.shown.size(), 3u);
    EXPECT_EQ(m_box.shown.back(), errorBox("文件不能打开!"));

    // A log file that cannot be read is left alone, and the message still comes.
    tavrin::setProgramPath(m_dir.file("tavrin"));
    std::filesystem::create_directory(m_dir.file("tavrin.txt"));
    writeFile(m_dir.file("tavrin1.JPG"), "older picture");
    m_box.throws = true;
    m_screen.behaviour = FakeScreen::Behaviour::Picture;
    m_handler.AppException(std::make_exception_ptr(AppError(ErrorKind::Database, "m")), std::nullopt);
    EXPECT_EQ(m_box.shown.back(), errorBox("数据库操作出现错误!"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("tavrin.txt")));
    EXPECT_EQ(readFile(m_dir.file("tavrin1.JPG")), "older picture") << "no number, no picture";
}

TEST_F(AppExceptionTest, ErrorLinesAndAssertionEntriesDoNotLoseEachOther)
{
    constexpr int kEach = 40;
    std::thread polling([] {
        for (int i = 0; i < kEach; ++i)
            tavrin::AssertLog("port", "U_LessThread", i);
    });
    for (int i = 0; i < kEach; ++i)
        m_handler.AppException(std::make_exception_ptr(std::runtime_error("e")), std::nullopt);
    polling.join();

    int errorLines = 0;
    for (const auto& line : logLines())
        errorLines += line.find("std::runtime_error e") != std::string::npos;
    EXPECT_EQ(errorLines, kEach);
    EXPECT_EQ(platform::ini::readString(m_dir.file("tavrin.txt"), m_dir.file("tavrin"), "2026-12-16 09:30:05", "?"),
        "port U_LessThread--39");
}

class EmptyGrid final : public tavrin::ITestGrid {
public:
    int rowCount() const override { return 0; }
    std::optional<std::string> cell(int, int) const override { return std::nullopt; }
    void setCell(int, int, const std::string&) override { }
};

TEST_F(AppExceptionTest, CreateErrorsOfTheFilesShowTheProgramsOwnClass)
{
    // Files stand where the folders should be, so nothing can be created below them.
    writeFile(m_dir.file("TXT"), "in the way");
    writeFile(m_dir.file("records"), "in the way");
    tavrin::InitTxtFolder();
    struct Case {
        const char* rule;
        std::function<void()> fail;
        std::string expected; // class name and message
    } cases[] = {
        {"the list loader's folder",
            [] {
                std::vector<std::string> lines;
                tavrin::LoadTxtList("DL", lines);
            },
            "ECreateError Cannot create " + m_dir.file("TXT/")},
        {"the test record's folder",
            [this] {
                tavrin::SaveTestRecord(
                    m_dir.file("records"), platform::clock::LocalDateTime{2026, 12, 16}, EmptyGrid());
            },
            "ECreateError Cannot create " + m_dir.file("records")},
        {"a text file that cannot be created", [this] { tavrin::WriteTextFile(m_dir.file("records/T1.Txt"), "x"); },
            "EFCreateError Cannot Create " + m_dir.file("records/T1.Txt")},
    };
    std::size_t line = 0;
    for (const Case& c : cases) {
        std::exception_ptr error;
        try {
            c.fail();
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << c.rule;
        m_handler.AppException(error, std::nullopt);
        ASSERT_EQ(logLines().size(), ++line) << c.rule;
        const std::string logged = logLines().back();
        EXPECT_EQ(logged.substr(logged.size() - c.expected.size() - 1), " " + c.expected) << c.rule;
        std::string dialog = c.expected;
        dialog[dialog.find(' ')] = ':';
        EXPECT_EQ(m_box.shown.back(), (ErrorMessage{MessageBoxIcon::Information, "Information", dialog})) << c.rule;
    }
    tavrin::TxtFolder.clear();
}
