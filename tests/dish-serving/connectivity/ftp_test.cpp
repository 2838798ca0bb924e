#include "dish-serving/connectivity/n_ftp_size.h"

#include "tests/peers/ftp/FtpPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "window-platform/data/DataStore.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// Quick bounds, so that the dead-peer case ends soon.
const n_ftp_size::TimeLimits kTestLimits{2000, 3000, 3000};

class FtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root());
        write(root() + "/README", "read me\n");
        write(root() + "/a.txt", "line one\r\nline two\r\n");
        write(root() + "/b c.dat", std::string(300, 'x'));
        write(root() + "/菜单.txt", "menu");
        fs::create_directories(root() + "/sub");
        write(root() + "/sub/inner.txt", "inner");
        m_peer = std::make_unique<testsupport::FtpPeerProcess>(root(), m_work.path());
        ASSERT_GT(m_peer->port(), 0);
    }

    std::string root() const { return m_work.file("served"); }
    static void write(const std::string& path, const std::string& bytes) { testsupport::writeFile(path, bytes); }

    bool connect(n_ftp_size& ftp)
    {
        return ftp.of_ftpconnect(
            "127.0.0.1", testsupport::FtpPeerProcess::user(), testsupport::FtpPeerProcess::password(), m_peer->port());
    }
    // The command words and arguments the server received since the log was cleared.
    bool logged(const std::string& prefix) const
    {
        auto lines = m_peer->commands();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    testsupport::TempFolder m_work{"ftp-test"};
    std::unique_ptr<testsupport::FtpPeerProcess> m_peer;
};

int closedPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

std::vector<std::pair<std::string, double>> rows(const wp::DataStore& list)
{
    std::vector<std::pair<std::string, double>> result;
    for (long r = 1; r <= list.rowCount(); ++r)
        result.emplace_back(list.getItemString(r, "filename"), list.getItemNumber(r, "filebytes"));
    return result;
}

} // namespace

TEST_F(FtpTest, ConnectLogsInAtOnceAndFailsForWrongPasswordOrClosedPort)
{
    n_ftp_size ftp(kTestLimits);
    EXPECT_TRUE(connect(ftp));
    EXPECT_NE(ftp.iul_ftphandle, 0u);
    EXPECT_EQ(ftp.currentDirectory(), "/");
    EXPECT_TRUE(logged("USER quillet"));
    // The password never reaches the log in clear.
    EXPECT_EQ(m_peer->log().find(testsupport::FtpPeerProcess::password()), std::string::npos);

    n_ftp_size wrong(kTestLimits);
    EXPECT_FALSE(wrong.of_ftpconnect("127.0.0.1", "quillet", "not-it", m_peer->port()));
    EXPECT_EQ(wrong.iul_ftphandle, 0u);
    n_ftp_size closed(kTestLimits);
    EXPECT_FALSE(closed.of_ftpconnect("127.0.0.1", "quillet", "x", closedPort()));
    // Ports beyond 16 bits and addresses carrying URL parts are refused unsent.
    EXPECT_FALSE(closed.of_ftpconnect("127.0.0.1", "quillet", "x", 65536));
    EXPECT_FALSE(closed.of_ftpconnect("127.0.0.1/x", "quillet", "x", m_peer->port()));
}

TEST_F(FtpTest, SecondConnectClosesTheFirst)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    ASSERT_TRUE(connect(ftp));
    auto lines = m_peer->commands();
    auto second = std::find_if(lines.begin() + 1, lines.end(), [](auto& l) { return l.rfind("USER", 0) == 0; });
    ASSERT_NE(second, lines.end());
    EXPECT_NE(std::find(lines.begin(), second, "QUIT"), second);
}

TEST_F(FtpTest, ListingFillsTheFileListSortedWithoutFolders)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    wp::DataStore list;
    EXPECT_EQ(ftp.of_getfileinfo(list), 1);
    EXPECT_EQ(list.dataObject(), "d_FileInfo");
    auto got = rows(list);
    std::vector<std::pair<std::string, double>> want
        = {{"README", 8}, {"a.txt", 20}, {"b c.dat", 300}, {"菜单.txt", 4}};
    EXPECT_EQ(got, want);

    // A folder of sub-folders only: the list, and no rows.
    fs::remove(root() + "/README");
    fs::remove(root() + "/a.txt");
    fs::remove(root() + "/b c.dat");
    fs::remove(root() + "/菜单.txt");
    EXPECT_EQ(ftp.of_getfileinfo(list), 1);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(FtpTest, NamesThatBeginWithBlanksKeepThemAndTheirSizes)
{
    write(root() + "/ leading.txt", std::string(12, 'l'));
    write(root() + "/  two.txt", std::string(7, 't'));
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    wp::DataStore list;
    ASSERT_EQ(ftp.of_getfileinfo(list), 1);
    auto got = rows(list);
    for (const std::pair<std::string, double>& row : {std::pair<std::string, double>{" leading.txt", 12},
             std::pair<std::string, double>{"  two.txt", 7}, std::pair<std::string, double>{"a.txt", 20}})
        EXPECT_NE(std::find(got.begin(), got.end(), row), got.end()) << '"' << row.first << '"';
    EXPECT_EQ(ftp.of_ftpgetfilesize(" leading.txt"), 12u);
    EXPECT_EQ(ftp.of_ftpgetfilesize("  two.txt"), 7u);
    EXPECT_STREQ(ftp.istr_win32finddata.filename, "  two.txt");
    ASSERT_EQ(ftp.of_ftpgetfile(" leading.txt", m_work.file("got.txt"), false, 0, 2), 1);
    EXPECT_EQ(testsupport::readFile(m_work.file("got.txt")), std::string(12, 'l'));
}

TEST_F(FtpTest, EmptyFolderLeavesTheListAlone)
{
    fs::create_directories(root() + "/empty");
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    ASSERT_EQ(ftp.of_getfileinfo(*std::make_unique<wp::DataStore>()), 1);
    wp::DataStore list;
    ASSERT_EQ(ftp.of_getfileinfo(list), 1);
    ASSERT_EQ(ftp.of_ftpsetcurrentdirectory("empty"), 1);
    EXPECT_EQ(ftp.currentDirectory(), "/empty");
    EXPECT_EQ(ftp.of_getfileinfo(list), 0);
    EXPECT_EQ(list.rowCount(), 4);
    ASSERT_EQ(ftp.of_ftpsetcurrentdirectory("../sub"), 1);
    EXPECT_EQ(ftp.of_getfileinfo(list), 1);
    EXPECT_EQ(rows(list), (std::vector<std::pair<std::string, double>>{{"inner.txt", 5}}));
}

TEST_F(FtpTest, FolderNamesAreCheckedBeforeAndByTheServer)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    m_peer->clearLog();
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory(""), -1);
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory(std::string(2048, 'd')), -1);
    EXPECT_TRUE(m_peer->commands().empty());
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory(std::string(2047, 'd')), -1);
    EXPECT_TRUE(logged("CWD /" + std::string(2047, 'd')));
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory("missing"), -1);
    EXPECT_EQ(ftp.currentDirectory(), "/");
}

TEST_F(FtpTest, ExistsAndSize)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    m_peer->clearLog();
    EXPECT_FALSE(ftp.of_ftpfileexists("   "));
    EXPECT_TRUE(m_peer->commands().empty());
    EXPECT_TRUE(ftp.of_ftpfileexists("  a.txt "));
    EXPECT_STREQ(ftp.istr_win32finddata.filename, "a.txt");
    EXPECT_TRUE(ftp.of_ftpfileexists("b c.dat"));
    EXPECT_TRUE(ftp.of_ftpfileexists("sub/inner.txt"));
    EXPECT_EQ(ftp.of_ftpgetfilesize("菜单.txt"), 4u); // names go as UTF-8
    EXPECT_FALSE(ftp.of_ftpfileexists("A.TXT"));
    EXPECT_FALSE(ftp.of_ftpfileexists("nothing"));
    EXPECT_EQ(ftp.of_ftpgetfilesize("b c.dat"), 300u);
    EXPECT_EQ(ftp.of_ftpgetfilesize("nothing"), 0u);
    EXPECT_FALSE(logged("RETR"));
}

TEST_F(FtpTest, FileOfFiveGigabytesGivesItsLowHalf)
{
    {
        std::ofstream big(root() + "/big.bin", std::ios::binary);
    }
    fs::resize_file(root() + "/big.bin", 5000000000ull); // sparse: no space taken
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    EXPECT_EQ(ftp.of_ftpgetfilesize("big.bin"), 705032704u);
    EXPECT_EQ(ftp.istr_win32finddata.filesizehigh, 1u);
}

TEST_F(FtpTest, BinaryRoundTripKeepsEveryByte)
{
    std::string bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>(i % 256);
    bytes += "\r\n\n\r";
    write(m_work.file("out.bin"), bytes);
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    ASSERT_EQ(ftp.of_ftpputfile(m_work.file("out.bin"), "存 档.bin", n_ftp_size::ftp_transfer_type_binary), 1);
    EXPECT_EQ(testsupport::readFile(root() + "/存 档.bin"), bytes);
    ASSERT_EQ(ftp.of_ftpgetfile("存 档.bin", m_work.file("back.bin"), false, 0, 2), 1);
    EXPECT_EQ(testsupport::readFile(m_work.file("back.bin")), bytes);
    // Nothing of the temporary file stays beside the fetched one.
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(m_work.path()))
        ++files;
    EXPECT_EQ(files, 5); // served, the password file, the log, out.bin and back.bin
}

TEST_F(FtpTest, PutAndGetRefuseWhatTheyCannotDo)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    EXPECT_EQ(ftp.of_ftpputfile("", "x", 2), -1);
    EXPECT_EQ(ftp.of_ftpputfile(m_work.file("none"), "x", 2), -1);
    EXPECT_EQ(ftp.of_ftpgetfile("nothing", m_work.file("n.txt"), false, 0, 2), -1);
    EXPECT_FALSE(fs::exists(m_work.file("n.txt")));
}

TEST_F(FtpTest, TwoArgumentGetIsTextAndOverwrites)
{
    write(m_work.file("local.txt"), "old contents that are longer");
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    m_peer->clearLog();
    ASSERT_EQ(ftp.of_ftpgetfile("README", m_work.file("local.txt")), 1);
    EXPECT_TRUE(logged("TYPE A"));
    EXPECT_EQ(testsupport::readFile(m_work.file("local.txt")), "read me\n");
}

TEST_F(FtpTest, GetThatMustNotOverwriteLeavesTheLocalFile)
{
    write(m_work.file("keep.txt"), "mine");
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    EXPECT_EQ(ftp.of_ftpgetfile("README", m_work.file("keep.txt"), true, 0, 2), -1);
    EXPECT_EQ(testsupport::readFile(m_work.file("keep.txt")), "mine");
    EXPECT_EQ(ftp.of_ftpgetfile("README", m_work.file("new.txt"), true, 0, 2), 1);
    EXPECT_EQ(testsupport::readFile(m_work.file("new.txt")), "read me\n");
    // The read-only attribute leaves the new file without write permission.
    ASSERT_EQ(ftp.of_ftpgetfile("README", m_work.file("ro.txt"), false, n_ftp_size::file_attribute_readonly, 2), 1);
    EXPECT_EQ(fs::status(m_work.file("ro.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(FtpTest, Delete)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    m_peer->clearLog();
    EXPECT_FALSE(ftp.of_ftpdeletefile(""));
    EXPECT_TRUE(m_peer->commands().empty());
    EXPECT_TRUE(ftp.of_ftpdeletefile("a.txt"));
    EXPECT_FALSE(fs::exists(root() + "/a.txt"));
    EXPECT_FALSE(ftp.of_ftpdeletefile("a.txt"));
}

TEST_F(FtpTest, LineBreaksInNamesNeverReachTheServer)
{
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    m_peer->clearLog();
    const std::string injected = "a.txt\r\nDELE README";
    EXPECT_FALSE(ftp.of_ftpdeletefile(injected));
    EXPECT_EQ(ftp.of_ftpgetfile(injected, m_work.file("x"), false, 0, 2), -1);
    EXPECT_EQ(ftp.of_ftpputfile(m_work.file("ftp-password"), injected, 2), -1);
    EXPECT_FALSE(ftp.of_ftpfileexists(injected));
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory("sub\nDELE README"), -1);
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory(std::string("sub\0x", 5)), -1);
    EXPECT_FALSE(logged("DELE"));
    EXPECT_TRUE(fs::exists(root() + "/README"));
    n_ftp_size other(kTestLimits);
    EXPECT_FALSE(other.of_ftpconnect("127.0.0.1", "quillet\r\nDELE README", "x", m_peer->port()));
    EXPECT_FALSE(logged("DELE"));
}

TEST_F(FtpTest, AfterDisconnectEveryCallFailsCleanly)
{
    write(m_work.file("up.txt"), "up");
    n_ftp_size ftp(kTestLimits);
    ASSERT_TRUE(connect(ftp));
    ftp.of_disconnect();
    wp::DataStore list;
    EXPECT_EQ(ftp.of_ftpputfile(m_work.file("up.txt"), "up.txt", 2), -1);
    EXPECT_FALSE(ftp.of_ftpfileexists("a.txt"));
    EXPECT_EQ(ftp.of_ftpgetfilesize("a.txt"), 0u);
    EXPECT_EQ(ftp.of_ftpsetcurrentdirectory("sub"), -1);
    EXPECT_EQ(ftp.of_getfileinfo(list), -1);
    EXPECT_FALSE(list.hasDefinition());
    EXPECT_FALSE(connect(ftp));
    EXPECT_FALSE(fs::exists(root() + "/up.txt"));
}

TEST(FtpAttributes, QuotientRule)
{
    n_ftp_size ftp;
    struct Case {
        std::uint32_t attributes;
        std::uint16_t asked;
        bool set;
    };
    for (const Case& c : {Case{16, 16, true}, Case{17, 16, true}, Case{48, 16, true}, Case{0, 16, false},
             Case{8, 16, false}, Case{32, 16, false}, Case{16, 0, false}, Case{3, 1, true}, Case{3, 3, true}}) {
        ftp.istr_win32finddata.fileattributes = c.attributes;
        EXPECT_EQ(ftp.of_isfileattributeset(c.asked), c.set) << c.attributes << " / " << c.asked;
    }
}

TEST(FtpStalledPeer, ATransferThatStallsFailsWithinItsLimitAndASecond)
{
    testsupport::TempFolder work("ftp-stall");
    const std::string served = work.file("served");
    fs::create_directories(served);
    testsupport::writeFile(served + "/big.bin", std::string(1 << 20, 'b'));
    constexpr long kStallMs = 1500;
    // The server sends the first bytes of every download and then nothing.
    testsupport::FtpPeerProcess peer(served, work.path(), false, 4096);
    ASSERT_GT(peer.port(), 0);
    n_ftp_size ftp(n_ftp_size::TimeLimits{5000, 10000, kStallMs});
    ASSERT_TRUE(ftp.of_ftpconnect(
        "127.0.0.1", testsupport::FtpPeerProcess::user(), testsupport::FtpPeerProcess::password(), peer.port()));

    // What the exchange before the first byte takes on this machine now: a listing.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ftp.of_ftpgetfilesize("big.bin"), 1u << 20);
    const double exchangeMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    started = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp.of_ftpgetfile("big.bin", work.file("got.bin"), false, 0, 2), -1);
    const double failedAfterMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(fs::exists(work.file("got.bin")));
    // Bounds, not a measurement: it waited out the limit, and gave up within a
    // second of it (beside the exchange that came before the stall).
    EXPECT_GE(failedAfterMs, kStallMs);
    EXPECT_LT(failedAfterMs, kStallMs + 1000 + exchangeMs);

    // The object goes on working after the stalled transfer.
    EXPECT_EQ(ftp.of_ftpgetfilesize("big.bin"), 1u << 20);
}

TEST(FtpDeadPeer, ConnectGivesUpWithinItsBound)
{
    testsupport::TempFolder work("ftp-dead");
    testsupport::FtpPeerProcess silent(work.path(), work.path(), true);
    ASSERT_GT(silent.port(), 0);
    n_ftp_size ftp(n_ftp_size::TimeLimits{500, 500, 500});
    EXPECT_FALSE(ftp.of_ftpconnect("127.0.0.1", "quillet", "x", silent.port()));
}
