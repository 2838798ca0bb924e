#pragma once

// A trace sink in front of the traffic memo that keeps passwords out of it: a
// received frame of a type that carries a password (carriesPassword: the log-in and
// the password change) is shown with its password bytes (and the check byte, which
// would give away their sum) as "**". Every other line passes unchanged. The
// start-up installs it as TraceMemo around the memo's own sink.

#include <string>
#include <string_view>

#include "terminal-manager/link/TraceSink.h"

namespace tavrin {

// The trace line ("<hex> <tag>") with the password bytes of a received data frame of
// a password-carrying type masked: for a log-in's first packet everything after its
// first two fields (terminal data and waiter code), for any other packet of those
// types all its text.
std::string MaskPasswordTrace(std::string_view line);

class MaskingTraceSink final : public TraceSink {
public:
    explicit MaskingTraceSink(TraceSink& inner)
        : m_inner(inner)
    {
    }

    void traceLine(std::string line) override { m_inner.traceLine(MaskPasswordTrace(line)); }
    bool accepting() const override { return m_inner.accepting(); }

private:
    TraceSink& m_inner;
};

} // namespace tavrin
