#pragma once

// The loopback FTP server of tests/peers/ftp/ftp_peer.py, run by the system's Python
// for the lifetime of the object: its own user, password and folder, on a free port of
// 127.0.0.1, with the command lines it received in a log the test reads.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class FtpPeerProcess {
public:
    // folder: what the server serves; work: where the password file and log go;
    // stallAfterBytes > 0: every download stalls after so many bytes.
    FtpPeerProcess(const std::string& folder, const std::string& work, bool silent = false, int stallAfterBytes = 0)
        : m_log(work + "/ftp-commands.log")
    {
        std::string passwordFile = work + "/ftp-password";
        std::ofstream(passwordFile) << password() << "\n";
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {FOH_PYTHON3, FOH_SOURCE_DIR "/tests/peers/ftp/ftp_peer.py", "--folder", folder,
            "--user", user(), "--password-file", passwordFile, "--log", m_log};
        if (silent)
            args.push_back("--silent");
        if (stallAfterBytes > 0) {
            args.push_back("--stall-after");
            args.push_back(std::to_string(stallAfterBytes));
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line is the port; it comes once the server listens.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        m_out = out[0];
        m_port = line.empty() ? 0 : std::stoi(line);
    }
    ~FtpPeerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    FtpPeerProcess(const FtpPeerProcess&) = delete;
    FtpPeerProcess& operator=(const FtpPeerProcess&) = delete;

    int port() const { return m_port; }
    static std::string user() { return "quillet"; }
    static std::string password() { return "s3cret-pass"; }

    // Every command line received so far, in order.
    std::vector<std::string> commands() const
    {
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string log() const
    {
        std::ifstream in(m_log);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Empties the log, so that a test sees what one call sent.
    void clearLog() const { std::ofstream(m_log, std::ios::trunc); }

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};

} // namespace testsupport
