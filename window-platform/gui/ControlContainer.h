#pragma once

// What holds controls in a control array: a window, a tab page, a user object. The array
// keeps creation order, which is the order the layout adapter walks.

#include <vector>

namespace wp {

class Control;

class ControlContainer {
public:
    virtual ~ControlContainer() = default;
    const std::vector<Control*>& controlArray() const { return m_controls; }
    void addToControlArray(Control& control) { m_controls.push_back(&control); }

private:
    std::vector<Control*> m_controls;
};

} // namespace wp
