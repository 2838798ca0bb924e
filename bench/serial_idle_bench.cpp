// A serial-port object open and idle on a pty for a while (10 s unless told): how
// many polls ran, and how much CPU the process used for it, as a share of the wall
// time. Polls are counted by a port that counts the looks at the line and otherwise
// hands every call to the real line. For comparison it also measures a bare loop that
// only sleeps the same period as often: the share a timed wake-up alone costs here.

#include "dish-serving/connectivity/uo_pbcomm.h"

#include "platform/serial/MappedPortOpener.h"
#include "platform/serial/PortNameMap.h"
#include "window-platform/gui/MessageBoxes.h"

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace platform::serial;

class CountingPort final : public Port {
public:
    CountingPort(std::unique_ptr<Port> port, std::atomic<long>& looks)
        : m_port(std::move(port))
        , m_looks(looks)
    {
    }
    std::optional<std::size_t> clearErrors() override { return m_port->clearErrors(); }
    bool purge(PurgeBuffers which) override { return m_port->purge(which); }
    std::optional<std::size_t> read(char* buffer, std::size_t size) override { return m_port->read(buffer, size); }
    std::optional<std::size_t> writeSome(std::string_view bytes) override { return m_port->writeSome(bytes); }
    bool setLineSettings(const LineSettings& settings) override { return m_port->setLineSettings(settings); }
    // Each poll looks at the line once, without waiting.
    WaitResult waitReadable(double timeoutMs) override
    {
        if (timeoutMs <= 0)
            ++m_looks;
        return m_port->waitReadable(timeoutMs);
    }
    WaitResult waitWritable(double timeoutMs) override { return m_port->waitWritable(timeoutMs); }
    int descriptor() const override { return m_port->descriptor(); }
    std::string name() const override { return m_port->name(); }
    platform::error::Error lastError() const override { return m_port->lastError(); }

private:
    std::unique_ptr<Port> m_port;
    std::atomic<long>& m_looks;
};

class CountingOpener final : public PortOpener {
public:
    explicit CountingOpener(std::string folder)
        : m_opener(std::move(folder))
    {
    }
    std::unique_ptr<Port> open(std::string_view name, platform::error::Error* error) override
    {
        auto port = m_opener.open(name, error);
        if (!port)
            return nullptr;
        return std::make_unique<CountingPort>(std::move(port), looks);
    }
    std::atomic<long> looks{0};

private:
    MappedPortOpener m_opener;
};

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // Under the temporary folder the user gives ($TMPDIR), else /tmp.
    std::string pattern = (std::filesystem::temp_directory_path() / "serial-idle-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return 1;
    std::ofstream(std::string(pattern) + "/" + kPortMapFileName) << "COM1=" << ::ttyname(slave) << "\n";

    wp::ScriptedMessageBoxes boxes;
    CountingOpener opener(pattern);
    double wall = 0;
    double cpu = 0;
    long polls = 0;
    {
        quillet::uo_pbcomm port(opener);
        if (!port.of_open("COM1", "9600,n,8,1"))
            return 1;
        double cpuBefore = cpuSeconds();
        auto before = std::chrono::steady_clock::now();
        long looksBefore = opener.looks;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        polls = opener.looks - looksBefore;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        cpu = cpuSeconds() - cpuBefore;
    }
    // The same number of bare 200 ms waits, nothing else.
    double bareBefore = cpuSeconds();
    auto bareStart = std::chrono::steady_clock::now();
    for (long i = 0; i < polls; ++i)
        std::this_thread::sleep_for(quillet::uo_thread::kPeriod);
    double bareWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
    double bareCpu = cpuSeconds() - bareBefore;

    std::printf("idle_seconds %.3f\n", wall);
    std::printf("polls %ld\n", polls);
    std::printf("cpu_seconds %.6f\n", cpu);
    std::printf("cpu_over_wall %.6f\n", cpu / wall);
    std::printf("bare_sleep_cpu_over_wall %.6f\n", bareWall > 0 ? bareCpu / bareWall : 0.0);
    ::close(master);
    ::close(slave);
    std::filesystem::remove_all(pattern);
    return 0;
}
