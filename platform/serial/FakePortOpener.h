#pragma once

// Hands out registered FakePorts by port name (compared without regard to case);
// any other name fails to open, like a missing device. The caller of open() gets
// its own handle on the shared fake, so the test keeps the fake to script it
// after the link layer has taken the port.
//
// Threads: one thread at a time opens (the link layer's, under its lock); the test
// registers its fakes before the link starts.

#include "platform/serial/FakePort.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::serial {

class FakePortOpener final : public PortOpener {
public:
    void add(const std::string& portName, std::shared_ptr<FakePort> port);
    std::unique_ptr<Port> open(std::string_view portName, error::Error* error) override;
    // Every name open() was asked for, in order.
    std::vector<std::string> requested() const;

private:
    std::vector<std::pair<std::string, std::shared_ptr<FakePort>>> m_ports;
    std::vector<std::string> m_requested;
};

} // namespace platform::serial
