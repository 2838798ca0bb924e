// What quillet's connectivity objects do, shown on this machine: a serial-port object
// over a pseudo-terminal whose far side echoes, the dial-up object (which finds no
// dial-up device here), and the FTP object against a loopback FTP server.

#include "dish-serving/connectivity/n_ftp_size.h"
#include "dish-serving/connectivity/n_ras_pro.h"
#include "dish-serving/connectivity/uo_pbcomm.h"

#include "platform/serial/MappedPortOpener.h"
#include "platform/serial/PortNameMap.h"
#include "tests/peers/ftp/FtpPeerProcess.h"
#include "window-platform/data/DataStore.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/Pointer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Message boxes go to standard output: the demo has no windows.
class PrintedBoxes : public wp::MessageBoxes {
public:
    PrintedBoxes()
        : m_install(*this)
    {
    }
    int show(const wp::MessageBoxRequest& request) override
    {
        std::cout << "  [box " << request.title << "] " << request.text << "\n";
        return 1;
    }

private:
    wp::ScopedInstall<wp::MessageBoxes> m_install;
};

// The pointer goes to standard output too.
class PrintedPointers : public wp::Pointers {
public:
    PrintedPointers()
        : m_install(*this)
    {
    }
    void set(wp::Pointer pointer) override
    {
        std::cout << "  [pointer " << (pointer == wp::Pointer::HourGlass ? "hourglass" : "arrow") << "]\n";
    }

private:
    wp::ScopedInstall<wp::Pointers> m_install;
};

// The owner's side of arrivals: the poller posts ue_recieved, the main thread runs it.
class Owner : public quillet::PortOwner {
public:
    explicit Owner(quillet::uo_pbcomm*& port)
        : m_port(port)
    {
    }
    void post(std::function<void()> call) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(call));
        m_changed.notify_all();
    }
    void ue_recieved() override
    {
        ++received;
        got += m_port->of_read();
    }
    // Runs what was posted until `count` bytes came or nothing came for 5 s.
    void runUntil(std::size_t count)
    {
        while (got.size() < count) {
            std::deque<std::function<void()>> calls;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return !m_queue.empty(); }))
                    return;
                calls.swap(m_queue);
            }
            for (auto& call : calls)
                call();
        }
    }
    int received = 0;
    std::string got;

private:
    quillet::uo_pbcomm*& m_port;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
};

void serialPort(const std::string& work)
{
    std::cout << "== serial-port object (uo_pbcomm) on a pty, the far side echoing ==\n";
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::cout << "  no pseudo-terminal available\n";
        return;
    }
    std::string device = ::ttyname(slave);
    std::ofstream(work + "/" + platform::serial::kPortMapFileName) << "COM3=" << device << "\n";
    std::cout << "  serial-ports.map: COM3=" << device << "\n";
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buffer[4096];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0 && ::write(master, buffer, static_cast<std::size_t>(n)) < 0)
                break;
        }
    });
    {
        platform::serial::MappedPortOpener opener(work);
        quillet::uo_pbcomm* watched = nullptr;
        Owner owner(watched);
        quillet::uo_pbcomm port(opener);
        watched = &port;
        port.of_setparent(&owner);
        std::cout << "  of_open(\"COM3\", \"9600,n,8,1\") = " << port.of_open("COM3", "9600,n,8,1") << "\n";
        std::cout << "  of_send(\"上菜 table 12\") = " << port.of_send("上菜 table 12") << "\n";
        owner.runUntil(std::string("上菜 table 12").size());
        std::cout << "  ue_recieved " << owner.received << " time(s); of_read() = \"" << owner.got << "\"\n";
        std::cout << "  a second of_open:\n";
        port.of_open("COM3", "9600,n,8,1");
        port.of_close();
        std::cout << "  of_open(\"/dev/ttyS0\", \"9600,n,8,1\"):\n";
        port.of_open("/dev/ttyS0", "9600,n,8,1");
        std::cout << "  of_open(\"COM3\", \"bogus\"):\n";
        port.of_open("COM3", "bogus");
        port.of_setparent(nullptr);
    }
    stop = true;
    echo.join();
    ::close(master);
    ::close(slave);
}

void dialUp()
{
    std::cout << "== dial-up object (n_ras_pro) ==\n";
    quillet::n_ras_pro ras;
    std::cout << "  of_getmessagenr() = " << ras.of_getmessagenr() << " (\"RasDialEvent\")\n";
    std::int16_t result = ras.of_dial("88888888", "pass", "secret", 1);
    std::cout << "  of_dial(...) = " << result << ";" << ras.of_errortext(result).value_or("(null)") << "\n";
    std::cout << "  of_getstatus() = " << ras.of_getstatus() << "\n";
    std::cout << "  of_statustext(8192) = " << quillet::n_ras_pro::of_statustext(8192) << "\n";
    std::cout << "  of_errortext(623) =" << quillet::n_ras_pro::of_errortext(623).value_or("(null)") << "\n";
    ras.of_hangup();
    std::cout << "  of_hangup() done\n";
}

void ftp(const std::string& work)
{
    std::cout << "== FTP object (n_ftp_size) against a loopback FTP server ==\n";
    std::string served = work + "/served";
    fs::create_directories(served + "/sub");
    std::ofstream(served + "/README") << "menu of the day\n";
    std::ofstream(served + "/prices.txt") << "12.50\n8.00\n";
    std::ofstream(work + "/upload.bin") << std::string(1000, '\x7f');
    testsupport::FtpPeerProcess server(served, work);
    if (server.port() == 0) {
        std::cout << "  the FTP server did not start\n";
        return;
    }
    quillet::n_ftp_size ftp;
    std::cout << "  of_ftpconnect(127.0.0.1:" << server.port() << ") = "
              << ftp.of_ftpconnect("127.0.0.1", testsupport::FtpPeerProcess::user(),
                     testsupport::FtpPeerProcess::password(), server.port())
              << "\n";
    wp::DataStore list;
    std::cout << "  of_getfileinfo(list) = " << ftp.of_getfileinfo(list) << ":\n";
    for (long r = 1; r <= list.rowCount(); ++r)
        std::cout << "    " << list.getItemString(r, "filename") << "  " << list.getItemNumber(r, "filebytes")
                  << " bytes\n";
    std::cout << "  of_ftpputfile(upload.bin) = " << ftp.of_ftpputfile(work + "/upload.bin", "upload.bin", 2) << "\n";
    std::cout << "  of_ftpgetfilesize(upload.bin) = " << ftp.of_ftpgetfilesize("upload.bin") << "\n";
    std::cout << "  of_ftpgetfile(prices.txt) = " << ftp.of_ftpgetfile("prices.txt", work + "/prices.txt") << "\n";
    std::cout << "  of_ftpfileexists(README) = " << ftp.of_ftpfileexists("README") << "\n";
    std::cout << "  of_ftpdeletefile(README) = " << ftp.of_ftpdeletefile("README") << "\n";
    std::cout << "  of_ftpsetcurrentdirectory(sub) = " << ftp.of_ftpsetcurrentdirectory("sub") << "\n";
    std::cout << "  of_ftpdeletefile(\"a\\r\\nDELE x\") = " << ftp.of_ftpdeletefile("a\r\nDELE x") << "\n";
    ftp.of_disconnect();
    std::cout << "  after of_disconnect, of_ftpfileexists(prices.txt) = " << ftp.of_ftpfileexists("prices.txt") << "\n";
    std::cout << "  commands the server received:\n";
    for (const std::string& line : server.commands())
        std::cout << "    " << line << "\n";
}

} // namespace

int main()
{
    std::cout << std::boolalpha;
    // Under the temporary folder the user gives ($TMPDIR), else /tmp.
    std::string pattern = (std::filesystem::temp_directory_path() / "connectivity-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    std::string work = pattern;
    ::setenv("WINMSG_DIR", (work + "/winmsg").c_str(), 1);
    PrintedBoxes boxes;
    PrintedPointers pointers;
    serialPort(work);
    dialUp();
    ftp(work);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
