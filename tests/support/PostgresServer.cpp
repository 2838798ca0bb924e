#include "tests/support/PostgresServer.h"

#include "platform/ini/IniFile.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace testsupport {

namespace {

constexpr const char* kSuperuser = "postgres";
constexpr const char* kStateVariable = "FOH_PG_TEST_SERVER_STATE";
constexpr auto kToolTimeout = std::chrono::seconds(90);
constexpr auto kShutdownTimeout = std::chrono::seconds(60);

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot rename " + temporary + " to " + path);
        return false;
    }
    return true;
}

std::string randomPassword()
{
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string password;
    for (int i = 0; i < 24; ++i)
        password += kAlphabet[pick(device)];
    return password;
}

// A SQL string literal, for a value that never reaches a command line.
std::string sqlLiteral(const std::string& text)
{
    std::string literal = "'";
    for (char c : text) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    return literal + "'";
}

// The newest installed server's programs (/usr/lib/postgresql/<version>/bin).
std::optional<std::string> serverBinFolder()
{
    std::optional<std::string> newest;
    int newestVersion = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        const int version = std::atoi(name.c_str());
        if (version > newestVersion && fs::exists(entry.path() / "bin" / "pg_ctl")) {
            newestVersion = version;
            newest = (entry.path() / "bin").string();
        }
    }
    return newest;
}

struct Account {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

struct ProcessResult {
    bool ran = false; // false: could not start, or timed out (see error)
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string error;
};

// Runs argv[0] with `input` on its standard input and collects its output, as the account
// given, in `workFolder`, within the time given. Every other descriptor of this process is
// closed in the child, so a server it leaves behind holds no pipe of this process (nor of
// CTest's).
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input, const Account& account,
    const std::string& workFolder, std::chrono::seconds timeout)
{
    ProcessResult result;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        result.error = systemError("pipe");
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.error = systemError("fork");
        return result;
    }
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close_range(3, ~0U, 0);
        ::signal(SIGPIPE, SIG_DFL);
        if (account.drop
            && (::setgroups(1, &account.gid) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
            ::_exit(126);
        if (::chdir(workFolder.c_str()) != 0)
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // A child that exits before it has read all its input must not end this process.
    struct sigaction pipeAction { };
    if (::sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);

    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    const auto deadline = Clock::now() + timeout;
    int outFd = out[0], errFd = err[0];
    bool timedOut = false;
    while (outFd >= 0 || errFd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left)) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outFd : errFd;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) {
                ::close(fd);
                fd = -1;
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = ::write(inFd, input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0)
            ::close(fd);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (timedOut) {
        result.error = argv[0] + " timed out after " + std::to_string(timeout.count()) + " s";
        return result;
    }
    result.ran = true;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result.exitCode == 126)
        result.error = argv[0] + ": could not change to the server's account or folder";
    else if (result.exitCode == 127)
        result.error = argv[0] + ": could not be run";
    return result;
}

std::string describeFailure(const std::string& what, const ProcessResult& result)
{
    if (!result.ran)
        return what + ": " + result.error;
    std::string text = what + " failed (exit " + std::to_string(result.exitCode) + ")";
    if (!result.error.empty())
        text += ": " + result.error;
    if (!result.err.empty())
        text += ": " + result.err;
    else if (!result.out.empty())
        text += ": " + result.out;
    return text;
}

// A zombie has exited: what made it is gone, only its parent has not reaped it (a killed
// postmaster is nobody's child but init's, and init here need not reap).
bool processAlive(pid_t pid)
{
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH))
        return false;
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    return stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    auto pause = std::chrono::milliseconds(2);
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return true;
}

// The PIDs of the live processes working in `folder`: every process of a cluster has its
// data folder as its working folder.
std::vector<pid_t> processesWorkingIn(const std::string& folder)
{
    std::vector<pid_t> found;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(folder, ec);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::error_code linkError;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", linkError);
        const pid_t pid = std::atoi(name.c_str());
        if (!linkError && cwd == wanted && processAlive(pid))
            found.push_back(pid);
    }
    return found;
}

bool portFree(const std::string& address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    // As the server binds: with SO_REUSEADDR, so connections in TIME_WAIT do not count.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) == 0;
    ::close(fd);
    return bound;
}

// A port the system has no listener on at the moment, at that address.
int freePort(const std::string& address, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) {
        ::close(fd);
        error = "not an IPv4 address: " + address;
        return 0;
    }
    socklen_t length = sizeof socketAddress;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
        error = systemError("cannot bind a port on " + address);
        ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(socketAddress.sin_port);
}

std::map<std::string, std::string> readKeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

} // namespace

PostgresServer::~PostgresServer()
{
    if (m_ownership != Ownership::Owned || m_state.folder.empty())
        return;
    std::string ignored;
    if (running() && !stop(ignored))
        kill(ignored);
    removeLeftSharedMemory();
    std::error_code ec;
    fs::remove_all(m_state.folder, ec);
}

bool PostgresServer::start(const PostgresServerOptions& options, std::string& error)
{
    m_state.address = options.address;
    m_state.saPassword = options.saPassword.empty() ? randomPassword() : options.saPassword;
    if (!makeFolders(error) || !initCluster(options, error))
        return false;
    if (options.tls == PostgresServerOptions::Tls::On && !makeCertificate(error))
        return false;
    // Another test may take the probed port before the server binds it: then another port.
    for (int attempt = 0;; ++attempt) {
        m_state.port = freePort(m_state.address, error);
        if (m_state.port == 0 || !writeConfiguration(options, error))
            return false;
        if (launch(error))
            break;
        if (attempt == 2 || logText().find("could not bind") == std::string::npos)
            return false;
    }
    return createSaRole(error);
}

bool PostgresServer::makeFolders(std::string& error)
{
    auto bin = serverBinFolder();
    if (!bin) {
        error = "no PostgreSQL server under /usr/lib/postgresql/<version>/bin (package postgresql)";
        return false;
    }
    m_binFolder = *bin;
    fs::path parent = fs::temp_directory_path();
    if (::geteuid() == 0) {
        const passwd* account = ::getpwnam("postgres");
        if (!account) {
            error = "running as root needs the account postgres to run the server (package postgresql)";
            return false;
        }
        m_dropAccount = true;
        m_uid = account->pw_uid;
        m_gid = account->pw_gid;
        // The account must pass through every folder above its own; a private $TMPDIR of
        // root's would stop it, /tmp does not.
        for (fs::path above = parent; !above.empty() && above != above.root_path(); above = above.parent_path()) {
            struct stat info { };
            if (::stat(above.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) {
                parent = "/tmp";
                break;
            }
        }
    }
    std::string pattern = (parent / "foh-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = systemError("cannot make a folder under " + parent.string());
        return false;
    }
    m_state.folder = pattern;
    m_state.socketFolder = m_state.folder + "/socket";
    if (::mkdir(m_state.socketFolder.c_str(), 0700) != 0) {
        error = systemError("cannot make " + m_state.socketFolder);
        return false;
    }
    if (m_dropAccount
        && (::chown(m_state.folder.c_str(), m_uid, m_gid) != 0
            || ::chown(m_state.socketFolder.c_str(), m_uid, m_gid) != 0)) {
        error = systemError("cannot hand " + m_state.folder + " to the account postgres");
        return false;
    }
    return true;
}

bool PostgresServer::initCluster(const PostgresServerOptions& options, std::string& error)
{
    std::vector<std::string> argv = {m_binFolder + "/initdb", "-D", dataFolder(), "-U", kSuperuser,
        "--auth-local=trust", "--auth-host=scram-sha-256", "--encoding=UTF8", "--locale=C"};
    // Without fsync the cluster's first files need no sync either (same reasoning as the option).
    if (options.durability == PostgresServerOptions::Durability::NoFsync)
        argv.push_back("--no-sync");
    const Account account{m_dropAccount, m_uid, m_gid};
    const ProcessResult result = runProcess(argv, {}, account, m_state.folder, kToolTimeout);
    if (!result.ran || result.exitCode != 0) {
        error = describeFailure("initdb", result);
        return false;
    }
    return writeHbaFile(defaultHbaLines(), error);
}

bool PostgresServer::makeCertificate(std::string& error)
{
    const std::string key = dataFolder() + "/server.key";
    const ProcessResult result
        = runProcess({"/usr/bin/openssl", "req", "-new", "-x509", "-nodes", "-days", "7", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-subj", "/CN=" + m_state.address, "-addext",
                         "subjectAltName=IP:" + m_state.address, "-keyout", key, "-out", certificateFile()},
            {}, Account{}, m_state.folder, kToolTimeout);
    if (!result.ran || result.exitCode != 0) {
        error = describeFailure("openssl req", result);
        return false;
    }
    // The server refuses a key that others may read.
    ::chmod(key.c_str(), 0600);
    ::chmod(certificateFile().c_str(), 0644);
    if (m_dropAccount
        && (::chown(key.c_str(), m_uid, m_gid) != 0 || ::chown(certificateFile().c_str(), m_uid, m_gid) != 0)) {
        error = systemError("cannot hand the certificate to the account postgres");
        return false;
    }
    return true;
}

bool PostgresServer::writeConfiguration(const PostgresServerOptions& options, std::string& error)
{
    const std::string path = dataFolder() + "/postgresql.conf";
    std::string text = readWhole(path);
    const auto mark = text.find("\n# foh test server\n");
    if (mark != std::string::npos)
        text.resize(mark);
    const bool tls = options.tls == PostgresServerOptions::Tls::On;
    text += "\n# foh test server\n";
    text += "listen_addresses = '" + m_state.address + "'\n";
    text += "port = " + std::to_string(m_state.port) + "\n";
    text += "unix_socket_directories = '" + m_state.socketFolder + "'\n";
    text += "unix_socket_permissions = 0700\n";
    text += std::string("fsync = ") + (options.durability == PostgresServerOptions::Durability::Fsync ? "on" : "off")
        + "\n";
    text += std::string("ssl = ") + (tls ? "on" : "off") + "\n";
    if (tls)
        text += "ssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n";
    // Many servers of tests run side by side: small shared memory each.
    text += "shared_buffers = 32MB\n";
    text += "max_connections = 100\n";
    text += "logging_collector = off\n";
    text += "log_line_prefix = '%m [%p] %u@%d '\n";
    text += "log_connections = on\n";
    if (!writeWhole(path, text, error))
        return false;
    if (m_dropAccount && ::chown(path.c_str(), m_uid, m_gid) != 0) {
        error = systemError("cannot hand " + path + " to the account postgres");
        return false;
    }
    return true;
}

std::vector<std::string> PostgresServer::defaultHbaLines()
{
    return {"host all all 127.0.0.0/8 scram-sha-256", "host all all ::1/128 scram-sha-256"};
}

bool PostgresServer::writeHbaFile(const std::vector<std::string>& lines, std::string& error)
{
    const std::string path = dataFolder() + "/pg_hba.conf";
    std::string text = "# The harness's superuser, on the private socket alone.\n";
    text += std::string("local all ") + kSuperuser + " trust\n";
    for (const auto& line : lines)
        text += line + "\n";
    if (!writeWhole(path, text, error))
        return false;
    if (m_dropAccount && ::chown(path.c_str(), m_uid, m_gid) != 0) {
        error = systemError("cannot hand " + path + " to the account postgres");
        return false;
    }
    return true;
}

bool PostgresServer::launch(std::string& error)
{
    const Account account{m_dropAccount, m_uid, m_gid};
    const ProcessResult result = runProcess(
        {m_binFolder + "/pg_ctl", "-D", dataFolder(), "-l", m_state.folder + "/server.log", "-w", "-t", "60", "start"},
        {}, account, m_state.folder, kToolTimeout);
    if (!result.ran || result.exitCode != 0) {
        error = withLogTail(describeFailure("pg_ctl start", result));
        return false;
    }
    return readPostmasterPid(error);
}

bool PostgresServer::readPostmasterPid(std::string& error)
{
    const std::string text = readWhole(dataFolder() + "/postmaster.pid");
    m_state.pid = static_cast<pid_t>(std::atoi(text.c_str()));
    if (m_state.pid <= 0) {
        error = withLogTail("no postmaster PID in " + dataFolder() + "/postmaster.pid");
        return false;
    }
    return true;
}

bool PostgresServer::createSaRole(std::string& error)
{
    std::string ignored;
    return runAsSuperuser(
        "CREATE ROLE sa LOGIN CREATEDB CREATEROLE PASSWORD " + sqlLiteral(m_state.saPassword) + ";\n", ignored, error);
}

bool PostgresServer::runAsSuperuser(const std::string& sql, std::string& output, std::string& error) const
{
    // -X: no ~/.psqlrc of whoever runs the tests.
    const ProcessResult result
        = runProcess({m_binFolder + "/psql", "-X", "-At", "-v", "ON_ERROR_STOP=1", "-h", m_state.socketFolder, "-p",
                         std::to_string(m_state.port), "-U", kSuperuser, "-d", "postgres", "-f", "-"},
            sql, Account{}, "/", kToolTimeout);
    output = result.out;
    if (!result.ran || result.exitCode != 0) {
        error = describeFailure("psql as " + std::string(kSuperuser), result);
        return false;
    }
    return true;
}

bool PostgresServer::setHbaLines(const std::vector<std::string>& lines, std::string& error)
{
    std::string before;
    if (!runAsSuperuser("SELECT pg_conf_load_time();\n", before, error) || !writeHbaFile(lines, error))
        return false;
    std::string rules;
    if (!runAsSuperuser("SELECT pg_reload_conf();\n", rules, error)
        || !runAsSuperuser(
            "SELECT line_number || ': ' || error FROM pg_hba_file_rules WHERE error IS NOT NULL;\n", rules, error))
        return false;
    if (!rules.empty()) {
        error = "pg_hba.conf refused: " + rules;
        return false;
    }
    // The postmaster reloads on its own time; a backend it forks afterwards inherits the
    // new load time, so a new connection tells when the lines are in force.
    const bool reloaded = waitFor(
        [&] {
            std::string now, ignored;
            return runAsSuperuser("SELECT pg_conf_load_time();\n", now, ignored) && now != before;
        },
        std::chrono::seconds(30));
    if (!reloaded)
        error = withLogTail("the server did not reload pg_hba.conf within 30 s");
    return reloaded;
}

bool PostgresServer::running() const
{
    if (!processAlive(m_state.pid))
        return false;
    std::error_code ec;
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(m_state.pid) + "/cwd", ec);
    return !ec && cwd == fs::weakly_canonical(dataFolder(), ec);
}

bool PostgresServer::stop(std::string& error)
{
    if (!running()) {
        error = "the server is not running (postmaster " + std::to_string(m_state.pid) + ")";
        return false;
    }
    ::kill(m_state.pid, SIGINT);
    if (!waitFor([&] { return !processAlive(m_state.pid); }, kShutdownTimeout)) {
        error = withLogTail("the postmaster " + std::to_string(m_state.pid) + " did not stop within 60 s");
        return false;
    }
    return waitUntilClusterGone(error);
}

bool PostgresServer::kill(std::string& error)
{
    if (!running()) {
        error = "the server is not running (postmaster " + std::to_string(m_state.pid) + ")";
        return false;
    }
    ::kill(m_state.pid, SIGKILL);
    if (!waitFor([&] { return !processAlive(m_state.pid); }, std::chrono::seconds(30))) {
        error = "the postmaster " + std::to_string(m_state.pid) + " outlived SIGKILL for 30 s";
        return false;
    }
    return waitUntilClusterGone(error);
}

// Its children notice the postmaster's death on their own; until the last has gone, a new
// postmaster finds the old shared memory still attached and refuses to start.
bool PostgresServer::waitUntilClusterGone(std::string& error)
{
    std::vector<pid_t> left;
    const bool gone = waitFor(
        [&] {
            left = processesWorkingIn(dataFolder());
            return left.empty();
        },
        std::chrono::seconds(30));
    if (!gone) {
        error = "processes of " + dataFolder() + " left 30 s after the postmaster:";
        for (pid_t pid : left)
            error += " " + std::to_string(pid);
        return false;
    }
    if (!waitFor([&] { return portFree(m_state.address, m_state.port); }, std::chrono::seconds(30))) {
        error
            = "port " + std::to_string(m_state.port) + " on " + m_state.address + " still taken 30 s after the server";
        return false;
    }
    return true;
}

// A killed postmaster leaves postmaster.pid and the socket's lock file behind. The new one
// takes them for stale only when their PID is not alive; a killed postmaster that nobody
// reaps stays a zombie with that PID, and would be taken for a running server.
void PostgresServer::removeStaleLockFiles()
{
    const std::string lockFiles[] = {
        dataFolder() + "/postmaster.pid", m_state.socketFolder + "/.s.PGSQL." + std::to_string(m_state.port) + ".lock"};
    for (const auto& path : lockFiles) {
        const std::string text = readWhole(path);
        if (!text.empty() && !processAlive(static_cast<pid_t>(std::atoi(text.c_str()))))
            ::unlink(path.c_str());
    }
}

// A killed postmaster that was not started again leaves its small System V segment (the
// seventh line of postmaster.pid names it); a server that stopped removed its file itself.
void PostgresServer::removeLeftSharedMemory()
{
    std::istringstream lines(readWhole(dataFolder() + "/postmaster.pid"));
    std::string line, last;
    for (int number = 1; std::getline(lines, line); ++number)
        if (number == 7)
            last = line;
    long key = 0;
    int id = -1;
    std::istringstream(last) >> key >> id;
    shmid_ds info{};
    if (id >= 0 && ::shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch == 0)
        ::shmctl(id, IPC_RMID, nullptr);
}

bool PostgresServer::startAgain(std::string& error)
{
    if (running()) {
        error = "the server is still running (postmaster " + std::to_string(m_state.pid) + ")";
        return false;
    }
    if (!waitUntilClusterGone(error))
        return false;
    removeStaleLockFiles();
    return launch(error);
}

bool PostgresServer::attach(const std::string& statePath, Ownership ownership, std::string& error)
{
    std::ifstream probe(statePath);
    if (!probe) {
        error = systemError("cannot read the state file " + statePath);
        return false;
    }
    auto values = readKeyValues(readWhole(statePath));
    m_state.address = values["address"];
    m_state.port = std::atoi(values["port"].c_str());
    m_state.pid = static_cast<pid_t>(std::atoi(values["pid"].c_str()));
    m_state.folder = values["folder"];
    m_state.socketFolder = values["socket_folder"];
    m_state.saPassword = values["sa_password"];
    if (m_state.address.empty() || m_state.port <= 0 || m_state.pid <= 0 || m_state.folder.empty()
        || m_state.socketFolder.empty()) {
        error = "the state file " + statePath + " is incomplete";
        m_state = {};
        return false;
    }
    m_ownership = ownership;
    auto bin = serverBinFolder();
    m_binFolder = bin ? *bin : std::string();
    if (::geteuid() == 0) {
        if (const passwd* account = ::getpwnam("postgres")) {
            m_dropAccount = true;
            m_uid = account->pw_uid;
            m_gid = account->pw_gid;
        }
    }
    return true;
}

bool PostgresServer::saveState(const std::string& statePath, std::string& error) const
{
    std::string text;
    text += "address=" + m_state.address + "\n";
    text += "port=" + std::to_string(m_state.port) + "\n";
    text += "pid=" + std::to_string(m_state.pid) + "\n";
    text += "folder=" + m_state.folder + "\n";
    text += "socket_folder=" + m_state.socketFolder + "\n";
    text += "sa_password=" + m_state.saPassword + "\n";
    // The password is in it: for the account that runs the tests alone.
    const mode_t old = ::umask(077);
    const bool written = writeWhole(statePath, text, error);
    ::umask(old);
    return written;
}

bool PostgresServer::writeServersFileEntry(
    const std::string& path, const std::string& instance, std::string& error, const std::string& tls) const
{
    const std::string section = m_state.address + "\\" + instance;
    if (!platform::ini::writeString(
            path, section, "Port", std::to_string(m_state.port), platform::ini::Quoting::WhereNeeded, &error))
        return false;
    return tls.empty()
        || platform::ini::writeString(path, section, "TLS", tls, platform::ini::Quoting::WhereNeeded, &error);
}

std::string PostgresServer::logText() const { return readWhole(m_state.folder + "/server.log"); }

std::string PostgresServer::withLogTail(const std::string& error) const
{
    const std::string log = logText();
    if (log.empty())
        return error;
    const std::size_t keep = 2000;
    return error + "\n--- server log (end) ---\n" + (log.size() > keep ? log.substr(log.size() - keep) : log);
}

std::string PostgresServer::saConnectionString(const std::string& database) const
{
    return "host=" + m_state.address + " port=" + std::to_string(m_state.port)
        + " user=sa password=" + m_state.saPassword + " dbname=" + database + " connect_timeout=10";
}

PostgresServer* SharedPostgresServer::instance(std::string& error)
{
    static PostgresServer server;
    static bool attached = false;
    static std::string attachError;
    if (!attached && attachError.empty()) {
        const char* path = std::getenv(kStateVariable);
        if (!path || !*path)
            attachError = std::string(kStateVariable)
                + " is not set: register the test with foh_add_test(... POSTGRES ...), which runs it with the "
                  "fixture pg_server";
        else if (!server.attach(path, PostgresServer::Ownership::Borrowed, attachError))
            attachError += " (the fixture test pg_server.start did not run or failed: see its output)";
        else
            attached = true;
    }
    if (!attached) {
        error = attachError;
        return nullptr;
    }
    if (!server.running()) {
        error = "the shared PostgreSQL test server (postmaster " + std::to_string(server.pid())
            + ") is not running: see " + server.folder() + "/server.log";
        return nullptr;
    }
    return &server;
}

} // namespace testsupport
