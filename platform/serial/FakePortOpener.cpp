#include "platform/serial/FakePortOpener.h"

#include "platform/text/Gbk.h"

namespace platform::serial {
namespace {

// The link layer owns what open() returns; the test keeps the fake itself.
class SharedFake final : public Port {
public:
    explicit SharedFake(std::shared_ptr<FakePort> fake)
        : m_fake(std::move(fake))
    {
    }
    std::optional<std::size_t> clearErrors() override { return m_fake->clearErrors(); }
    bool purge(PurgeBuffers which) override { return m_fake->purge(which); }
    std::optional<std::size_t> read(char* buffer, std::size_t size) override { return m_fake->read(buffer, size); }
    std::optional<std::size_t> writeSome(std::string_view bytes) override { return m_fake->writeSome(bytes); }
    bool setLineSettings(const LineSettings& settings) override { return m_fake->setLineSettings(settings); }
    WaitResult waitReadable(double timeoutMs) override { return m_fake->waitReadable(timeoutMs); }
    WaitResult waitWritable(double timeoutMs) override { return m_fake->waitWritable(timeoutMs); }
    std::string name() const override { return m_fake->name(); }
    error::Error lastError() const override { return m_fake->lastError(); }
    std::optional<double> nextInputMs() const override { return m_fake->nextInputMs(); }

private:
    std::shared_ptr<FakePort> m_fake;
};

} // namespace

void FakePortOpener::add(const std::string& portName, std::shared_ptr<FakePort> port)
{
    m_ports.emplace_back(portName, std::move(port));
}

std::unique_ptr<Port> FakePortOpener::open(std::string_view portName, error::Error* error)
{
    m_requested.emplace_back(portName);
    for (auto& [name, port] : m_ports)
        if (platform::text::equalsIgnoringAsciiCase(name, portName))
            return std::make_unique<SharedFake>(port);
    return error::report(error, error::Error(error::Kind::NotFound, std::string(portName), "no such port:"));
}

std::vector<std::string> FakePortOpener::requested() const { return m_requested; }

} // namespace platform::serial
