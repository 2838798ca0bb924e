#include "terminal-manager/link/MessageSink.h"

#include "platform/text/Gbk.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace tavrin {
namespace {

class StandardErrorSink final : public MessageSink {
public:
    void messageBox(std::string_view text, std::string_view title) override
    {
        std::string line = platform::text::gbkToUtf8(title) + ": " + platform::text::gbkToUtf8(text) + "\n";
        std::fputs(line.c_str(), stderr);
    }
    void showMessage(std::string_view text) override
    {
        std::string line = platform::text::gbkToUtf8(text) + "\n";
        std::fputs(line.c_str(), stderr);
    }
};

std::atomic<MessageSink*> g_sink{nullptr};

} // namespace

void setMessageSink(MessageSink* sink) { g_sink = sink; }

MessageSink& messageSink()
{
    static StandardErrorSink standardError;
    MessageSink* sink = g_sink.load();
    return sink ? *sink : standardError;
}

} // namespace tavrin
