#include "platform/winmsg/Datagram.h"
#include "platform/winmsg/MessageFolder.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using namespace platform::winmsg;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t WM_HOSTCMD = 0x500;
constexpr std::uint32_t EchoMessage = 0x601;
constexpr std::uint32_t QuitMessage = 0x603;

class WinMsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_temp.path();
        m_folderPath = m_root + "/msg";
        Result error;
        auto folder = MessageFolder::openAt(m_folderPath, &error);
        ASSERT_TRUE(folder) << error.message();
        m_folder.emplace(*folder);
    }
    void TearDown() override { fs::remove_all(m_root); }

    const MessageFolder& folder() const { return *m_folder; }

    std::unique_ptr<Window> makeWindow(const std::string& className, const std::string& title)
    {
        Result error;
        auto window = Window::create(folder(), className, title, &error);
        EXPECT_TRUE(window) << error.message();
        return window;
    }

    // Runs body in a child process and returns its pid; the child never returns.
    static pid_t runChild(const std::function<int()>& body)
    {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(30);
            ::_exit(body());
        }
        return pid;
    }
    static int waitChild(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A window whose process died without destroying it: both files stay behind.
    WindowHandle crashedWindow(const std::string& className, const std::string& title)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_t pid = runChild([&] {
            auto window = Window::create(folder(), className, title);
            WindowHandle handle = window ? window->handle() : NoWindow;
            (void)!::write(fds[1], &handle, sizeof handle);
            ::_exit(0); // no destructor: the crash leaves the files
            return 0;
        });
        WindowHandle handle = NoWindow;
        EXPECT_EQ(::read(fds[0], &handle, sizeof handle), static_cast<ssize_t>(sizeof handle));
        ::close(fds[0]);
        ::close(fds[1]);
        waitChild(pid);
        return handle;
    }

    // A raw datagram to a window's socket, written from the contract alone.
    void sendRaw(WindowHandle target, const std::string& bytes)
    {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = folder().socketPath(target);
        std::memcpy(address.sun_path, path.c_str(), path.size());
        ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
            static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    testsupport::TempFolder m_temp;
    std::string m_root;
    std::string m_folderPath;
    std::optional<MessageFolder> m_folder;
};

std::string bytesOf(const auto& array)
{
    return std::string(reinterpret_cast<const char*>(array.data()), array.size());
}

// --- wire formats ----------------------------------------------------------------

TEST(WinMsgDatagram, LayoutIsLittleEndianTwentyFourBytes)
{
    Message message{0x500, -2, 0x0102030405060708};
    std::string bytes = bytesOf(encodeDatagram(message, Kind::Sent));
    const std::string expected("\x00\x05\x00\x00"
                               "\x01\x00\x00\x00"
                               "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                               "\x08\x07\x06\x05\x04\x03\x02\x01",
        24);
    EXPECT_EQ(bytes, expected);
    auto decoded = decodeDatagram(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->message, message);
    EXPECT_EQ(decoded->kind, Kind::Sent);
    EXPECT_EQ(decodeReply(bytesOf(encodeReply(-42))), -42);
}

TEST(WinMsgDatagram, RefusesWhatIsNotOneMessage)
{
    std::string good = bytesOf(encodeDatagram({1, 2, 3}, Kind::Posted));
    std::string badKind = good;
    badKind[4] = 2;
    for (const std::string& bytes : {std::string(), good.substr(0, 23), good + "x", badKind})
        EXPECT_FALSE(decodeDatagram(bytes)) << bytes.size();
    EXPECT_FALSE(decodeReply("1234567"));
}

TEST(WinMsgDatagram, WindowDescription)
{
    struct Case {
        const char* rule;
        std::string text;
        pid_t pid; // 0: refused
    };
    const Case cases[] = {
        {"three LF lines", "TApplication\nTavrin\n123\n", 123},
        {"CR LF accepted", "TApplication\r\nTavrin\r\n123\r\n", 123},
        {"last line break optional", "TApplication\nTavrin\n123", 123},
        {"pid missing", "TApplication\nTavrin\n", 0},
        {"pid not a number", "TApplication\nTavrin\n12a\n", 0},
        {"pid zero", "TApplication\nTavrin\n0\n", 0},
        {"pid negative", "TApplication\nTavrin\n-5\n", 0},
        {"the largest pid", "TApplication\nTavrin\n2147483647\n", 2147483647},
        {"pid past 2^31 - 1", "TApplication\nTavrin\n2147483648\n", 0},
        {"pid that would become -1", "TApplication\nTavrin\n4294967295\n", 0},
        {"pid that would wrap to another", "TApplication\nTavrin\n33222222222\n", 0},
        {"a fourth line", "TApplication\nTavrin\n123\nmore\n", 0},
    };
    for (const Case& c : cases) {
        auto info = parseWindowInfo(c.text, 7);
        EXPECT_EQ(info.has_value(), c.pid != 0) << c.rule;
        if (info && c.pid != 0) {
            EXPECT_EQ(info->className, "TApplication") << c.rule;
            EXPECT_EQ(info->title, "Tavrin") << c.rule;
            EXPECT_EQ(info->pid, c.pid) << c.rule;
        }
    }
    EXPECT_FALSE(formatWindowInfo({1, "a\nb", "t", 1}));
    EXPECT_EQ(formatWindowInfo({1, "主窗口", "收银", 9}), std::string("主窗口\n收银\n9\n"));
}

TEST(WinMsgDatagram, HandleFromFileName)
{
    struct Case {
        const char* name;
        WindowHandle handle;
    };
    const Case cases[] = {
        {"12.win", 12},
        {"2147483647.win", MaxWindowHandle},
        {"2147483648.win", NoWindow},
        {"0.win", NoWindow},
        {"012.win", NoWindow},
        {".win", NoWindow},
        {"x1.win", NoWindow},
        {"12.win.tmp-abcdef", NoWindow},
        {"-3.win", NoWindow},
        {"reply-1-2", NoWindow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handleFromFileName(c.name, ".win"), c.handle) << c.name;
}

// --- folder ----------------------------------------------------------------------

TEST_F(WinMsgTest, FolderIsCreatedPrivate)
{
    std::string path = m_root + "/fresh";
    auto created = MessageFolder::openAt(path + "/");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->path(), path);
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WinMsgTest, FolderOpenToOthersIsRefused)
{
    struct Case {
        const char* rule;
        mode_t mode;
        bool accepted;
    };
    const Case cases[] = {
        {"private", 0700, true},
        {"readable by others", 0755, true},
        {"writable by group", 0770, false},
        {"writable by others", 0703, false},
        {"writable by all", 0777, false},
    };
    for (const Case& c : cases) {
        std::string path = m_root + "/mode" + std::to_string(c.mode);
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        Result error;
        EXPECT_EQ(MessageFolder::openAt(path, &error).has_value(), c.accepted) << c.rule;
        EXPECT_EQ(error.status(), c.accepted ? Status::Ok : Status::UnsafeFolder) << c.rule;
    }
}

TEST_F(WinMsgTest, FolderThatIsNoDirectoryOfOursIsRefused)
{
    std::string link = m_root + "/link";
    ASSERT_EQ(::symlink(m_folderPath.c_str(), link.c_str()), 0);
    std::string file = m_root + "/file";
    std::ofstream(file) << "x";
    for (const std::string& path : {link, file}) {
        Result error;
        EXPECT_FALSE(MessageFolder::openAt(path, &error)) << path;
        EXPECT_EQ(error.status(), Status::UnsafeFolder) << path;
    }
    if (::geteuid() != 0)
        return;
    std::string foreign = m_root + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    Result error;
    EXPECT_FALSE(MessageFolder::openAt(foreign, &error));
    EXPECT_EQ(error.status(), Status::UnsafeFolder);
}

TEST(WinMsgFolder, DefaultPathFollowsTheEnvironment)
{
    ::setenv("WINMSG_DIR", "/x/win", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    EXPECT_EQ(MessageFolder::defaultPath(), "/x/win");
    ::unsetenv("WINMSG_DIR");
    EXPECT_EQ(MessageFolder::defaultPath(), "/run/user/7/winmsg");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(MessageFolder::defaultPath(), "/tmp/winmsg-" + std::to_string(::geteuid()));
}

// --- windows and messages ----------------------------------------------------------

TEST_F(WinMsgTest, WindowFilesLiveAsLongAsTheWindow)
{
    auto window = makeWindow("TApplication", "Tavrin");
    ASSERT_TRUE(window);
    WindowHandle handle = window->handle();
    EXPECT_TRUE(isValidHandle(handle));
    EXPECT_TRUE(fs::exists(folder().socketPath(handle)));
    std::ifstream in(folder().infoPath(handle));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "TApplication\nTavrin\n" + std::to_string(::getpid()) + "\n");
    window.reset();
    EXPECT_FALSE(fs::exists(folder().socketPath(handle)));
    EXPECT_FALSE(fs::exists(folder().infoPath(handle)));
}

TEST_F(WinMsgTest, PostAndSendBetweenTwoProcesses)
{
    auto window = makeWindow("Host", "host");
    ASSERT_TRUE(window);
    const WindowHandle host = window->handle();
    pid_t child = runChild([&] {
        auto own = Window::create(folder(), "Probe", "child");
        if (!own)
            return 2;
        bool quit = false;
        own->setHandler([&](const ReceivedMessage& m) -> std::int64_t {
            if (m.kind == Kind::Sent) {
                quit = m.message.message == QuitMessage;
                return m.message.wParam * m.message.lParam;
            }
            return postMessage(folder(), host, {EchoMessage, m.message.wParam, m.message.lParam}) ? 0 : 1;
        });
        if (!postMessage(folder(), host, {WM_HOSTCMD, own->handle(), own->handle()}))
            return 3;
        while (!quit) {
            if (!own->processMessages(10000))
                return 4;
        }
        return 0;
    });

    std::vector<ReceivedMessage> received;
    window->setHandler([&](const ReceivedMessage& m) -> std::int64_t {
        received.push_back(m);
        return 0;
    });
    auto waitForCount = [&](std::size_t count) {
        while (received.size() < count)
            if (!window->processMessages(10000))
                return false;
        return true;
    };
    ASSERT_TRUE(waitForCount(1));
    ASSERT_EQ(received[0].message.message, WM_HOSTCMD);
    const WindowHandle probe = static_cast<WindowHandle>(received[0].message.wParam);
    EXPECT_EQ(received[0].message.lParam, probe);
    EXPECT_EQ(received[0].senderPid, child);
    EXPECT_EQ(received[0].kind, Kind::Posted);

    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(postMessage(folder(), probe, {0x600, i, -i}));
    ASSERT_TRUE(waitForCount(4));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(received[i].message, (Message{EchoMessage, i, -i})) << "echo " << i << " out of order";
    }

    SendResult product = sendMessage(folder(), probe, {0x602, 6, 7});
    ASSERT_TRUE(product.result) << product.result.message();
    EXPECT_EQ(product.value, 42);
    SendResult quit = sendMessage(folder(), probe, {QuitMessage, 1, -5});
    ASSERT_TRUE(quit.result) << quit.result.message();
    EXPECT_EQ(quit.value, -5);
    EXPECT_EQ(waitChild(child), 0);
}

TEST_F(WinMsgTest, PostToAMissingOrDeadWindowFails)
{
    auto destroyed = makeWindow("Gone", "gone");
    WindowHandle destroyedHandle = destroyed->handle();
    destroyed.reset();
    WindowHandle crashed = crashedWindow("Gone", "crashed");
    ASSERT_TRUE(fs::exists(folder().socketPath(crashed))); // left behind, nobody bound
    struct Case {
        const char* rule;
        WindowHandle handle;
    };
    const Case cases[] = {
        {"never existed", 12345},
        {"destroyed", destroyedHandle},
        {"owner crashed", crashed},
        {"no window", NoWindow},
        {"out of range", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(postMessage(folder(), c.handle, {WM_HOSTCMD, 0, 1}).status(), Status::NoSuchWindow) << c.rule;
        EXPECT_EQ(sendMessage(folder(), c.handle, {WM_HOSTCMD, 0, 1}, 1000).result.status(), Status::NoSuchWindow)
            << c.rule;
    }
}

TEST_F(WinMsgTest, FindByClassAndTitleSkipsStaleEntries)
{
    WindowHandle stale = crashedWindow("TApplication", "Tavrin");
    WindowHandle staleOnly = crashedWindow("Gone", "Gone");
    auto live = makeWindow("TApplication", "Tavrin");
    auto other = makeWindow("HostPeer", "Host");
    std::ofstream(folder().infoPath(999)) << "TApplication\nTavrin\n"; // malformed: no pid
    ASSERT_TRUE(live && other);

    EXPECT_EQ(findWindow(folder(), "TApplication", "Tavrin"), live->handle());
    EXPECT_EQ(findWindow(folder(), std::nullopt, "Tavrin"), live->handle());
    EXPECT_EQ(findWindow(folder(), "HostPeer", std::nullopt), other->handle());
    EXPECT_EQ(findWindow(folder(), "tapplication", "Tavrin"), NoWindow) << "class matches exactly";
    EXPECT_EQ(findWindow(folder(), "TApplication", "Host"), NoWindow);
    EXPECT_EQ(findWindow(folder(), "Gone", "Gone"), NoWindow) << "its process is gone";

    std::vector<WindowHandle> listed;
    for (const WindowInfo& info : listWindows(folder()))
        listed.push_back(info.handle);
    std::vector<WindowHandle> expected{live->handle(), other->handle()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_NE(stale, NoWindow);
    EXPECT_NE(staleOnly, NoWindow);
}

TEST_F(WinMsgTest, DatagramsOfAnotherLayoutAreDropped)
{
    auto window = makeWindow("W", "w");
    std::vector<Message> seen;
    window->setHandler([&](const ReceivedMessage& m) -> std::int64_t {
        seen.push_back(m.message);
        return 0;
    });
    std::string good = bytesOf(encodeDatagram({7, 8, 9}, Kind::Posted));
    std::string badKind = good;
    badKind[4] = 5;
    sendRaw(window->handle(), good.substr(0, 23));
    sendRaw(window->handle(), good + std::string(40, 'x'));
    sendRaw(window->handle(), badKind);
    sendRaw(window->handle(), good);
    EXPECT_EQ(window->dispatchPending(), 1);
    EXPECT_EQ(window->droppedCount(), 3);
    EXPECT_EQ(seen, std::vector<Message>{(Message{7, 8, 9})});
}

TEST_F(WinMsgTest, DatagramFromAnotherUserIsDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing the sender's user id needs root";
    auto window = makeWindow("W", "w");
    std::vector<Message> seen;
    window->setHandler([&](const ReceivedMessage& m) -> std::int64_t {
        seen.push_back(m.message);
        return 0;
    });
    std::string path = folder().socketPath(window->handle());
    pid_t child = runChild([&] {
        // Connected while still root (the folder is closed to others), then the
        // datagram goes out under the other user's id.
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 2;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 3;
        std::string bytes = bytesOf(encodeDatagram({WM_HOSTCMD, 0, 10}, Kind::Posted));
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == 24 ? 0 : 4;
    });
    ASSERT_EQ(waitChild(child), 0);
    ASSERT_TRUE(postMessage(folder(), window->handle(), {WM_HOSTCMD, 0, 3}));
    ASSERT_TRUE(window->processMessages(5000));
    EXPECT_EQ(seen, std::vector<Message>{(Message{WM_HOSTCMD, 0, 3})});
    EXPECT_EQ(window->droppedCount(), 1);
}

TEST_F(WinMsgTest, SendTimesOutWhenTheReceiverDoesNotAnswer)
{
    auto window = makeWindow("Busy", "busy");
    SendResult result = sendMessage(folder(), window->handle(), {0x500, 0, 1}, 200);
    EXPECT_EQ(result.result.status(), Status::TimedOut);
    // The late receiver still gets the message; its reply finds nobody and is lost.
    EXPECT_EQ(window->dispatchPending(), 1);
    for (const auto& entry : fs::directory_iterator(folder().path()))
        EXPECT_EQ(entry.path().filename().string().rfind("reply-", 0), std::string::npos)
            << "reply socket left behind: " << entry.path();
}

TEST_F(WinMsgTest, PostFailsWhileTheReceiverLeavesItsQueueFull)
{
    auto window = makeWindow("Stuck", "stuck");
    Result result;
    int queued = 0;
    while (queued < 10000 && (result = postMessage(folder(), window->handle(), {0x500, 0, queued})))
        ++queued;
    EXPECT_EQ(result.status(), Status::QueueFull) << result.message();
    ASSERT_GT(queued, 0);
    std::vector<std::int64_t> order;
    window->setHandler([&](const ReceivedMessage& m) -> std::int64_t {
        order.push_back(m.message.lParam);
        return 0;
    });
    EXPECT_EQ(window->dispatchPending(), queued);
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        EXPECT_EQ(order[i], i) << "delivered out of order";
    EXPECT_TRUE(postMessage(folder(), window->handle(), {0x500, 0, 1})) << "room again once drained";
}

TEST_F(WinMsgTest, ProcessMessagesTimesOutWhenNothingArrives)
{
    auto window = makeWindow("Idle", "idle");
    EXPECT_EQ(window->processMessages(50).status(), Status::TimedOut);
}

} // namespace
