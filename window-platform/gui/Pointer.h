#pragma once

// The mouse pointer. It goes through a seam, so tests see each change in turn with
// RecordedPointers.

#include "window-platform/gui/Seam.h"

#include <vector>

namespace wp {

enum class Pointer { Arrow, HourGlass };

class Pointers {
public:
    virtual ~Pointers() = default;
    virtual void set(Pointer pointer) = 0;

    static Pointers& current() { return Seam<Pointers>::current(); }
    static Pointers& standard();
};

// SetPointer: the mouse pointer for the rest of the running event; the arrow returns by
// itself once the event has run, as it did in the programs' runtime.
void setPointer(Pointer pointer);

// Records every SetPointer in order and changes no pointer on the screen.
class RecordedPointers : public Pointers {
public:
    RecordedPointers()
        : m_install(*this)
    {
    }
    void set(Pointer pointer) override { m_log.push_back(pointer); }
    const std::vector<Pointer>& log() const { return m_log; }

private:
    std::vector<Pointer> m_log;
    ScopedInstall<Pointers> m_install;
};

} // namespace wp
