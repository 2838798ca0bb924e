#include "terminal-manager/link/StatusSink.h"

#include <atomic>

namespace tavrin {
namespace {
std::atomic<StatusSink*> g_sink{nullptr};
}

void setStatusSink(StatusSink* sink) { g_sink = sink; }
StatusSink* statusSink() { return g_sink.load(); }

} // namespace tavrin
