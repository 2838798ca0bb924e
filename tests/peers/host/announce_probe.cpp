// A stand-in for tavrin's start, for the host peer's tests: takes the host's
// window handle as its only argument, opens a window and announces it to the host
// (WM_HOSTCMD with its handle in wParam and lParam), announces it again on every
// WM_HOSTHELLO that carries a handle, and ends on a sent WM_CLOSE or after ten
// quiet seconds.

#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"

#include <cstdio>
#include <cstdlib>

using namespace platform::winmsg;

namespace {
constexpr std::uint32_t WM_CLOSE = 0x10;
constexpr std::uint32_t WM_HOSTCMD = 0x500;
constexpr std::uint32_t WM_HOSTHELLO = 0x784;
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    WindowHandle host = static_cast<WindowHandle>(std::strtol(argv[1], nullptr, 10));
    Result error;
    auto folder = MessageFolder::open(&error);
    if (!folder) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 2;
    }
    auto window = Window::create(*folder, "TavrinProbe", "Tavrin", &error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 2;
    }
    const Message announce{WM_HOSTCMD, window->handle(), window->handle()};
    bool closing = false;
    window->setHandler([&](const ReceivedMessage& m) -> std::int64_t {
        if (m.message.message == WM_HOSTHELLO) {
            host = static_cast<WindowHandle>(m.message.wParam);
            if (host != NoWindow)
                (void)postMessage(*folder, host, announce);
        } else if (m.message.message == WM_CLOSE) {
            closing = true;
            return 77;
        }
        return 0;
    });
    if (host != NoWindow && !postMessage(*folder, host, announce))
        return 3;
    while (!closing) {
        if (!window->processMessages(10000))
            return 4;
    }
    return 0;
}
