#pragma once

#include "window-platform/gui/Seam.h"

#include <vector>

namespace wp {

enum class Pointer { Arrow, HourGlass };

// SetPointer: the mouse pointer for the rest of the running event; the arrow returns by
// itself once the event has run, as it did in the programs' runtime.
void setPointer(Pointer pointer);

// What setPointer drives: the screen's pointer by default; tests install a recorder.
class PointerService {
public:
    virtual ~PointerService() = default;
    virtual void set(Pointer pointer) = 0;

    static PointerService& current() { return Seam<PointerService>::current(); }
    static PointerService& standard();
};

// Records every pointer set while it is installed, and shows none.
class RecordingPointer : public PointerService {
public:
    RecordingPointer()
        : m_install(*this)
    {
    }
    void set(Pointer pointer) override { m_shown.push_back(pointer); }
    const std::vector<Pointer>& shown() const { return m_shown; }

private:
    std::vector<Pointer> m_shown;
    ScopedInstall<PointerService> m_install;
};

} // namespace wp
