#pragma once

// The controls that hold controls: a user object (a panel with a control array of its
// own, moved and sized as a whole), a tab control and its pages. A page's controls sit in
// the page's control array; the tab control keeps its pages in a page array of its own.

#include "window-platform/gui/Control.h"
#include "window-platform/gui/ControlContainer.h"

#include <QTabWidget>
#include <QWidget>

#include <vector>

namespace wp {

class UserObject : public ControlOf<QWidget>, public ControlContainer {
public:
    using ControlOf::ControlOf;
    std::string_view kind() const override { return "userobject"; }
};

class TabPage;

class Tab : public ControlOf<QTabWidget> {
public:
    using ControlOf::ControlOf;
    std::string_view kind() const override { return "tab"; }
    const std::vector<TabPage*>& pages() const { return m_pages; }

private:
    friend class TabPage;
    std::vector<TabPage*> m_pages;
};

// A page of a tab control. Its text is the tab's caption; its geometry is the tab
// control's to decide, so the page is never moved or sized by the program.
class TabPage : public QWidget, public ControlContainer {
public:
    TabPage(Tab& tab, const char* name, std::string_view text);
    std::string name() const { return objectName().toStdString(); }
    std::string text() const;
    void setText(std::string_view text);

private:
    Tab& m_tab;
};

} // namespace wp
