#include "window-platform/gui/Containers.h"

namespace wp {

TabPage::TabPage(Tab& tab, const char* name, std::string_view text)
    : QWidget(&tab)
    , m_tab(tab)
{
    setObjectName(QString::fromUtf8(name));
    tab.addTab(this, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    tab.m_pages.push_back(this);
}

std::string TabPage::text() const { return m_tab.tabText(m_tab.indexOf(const_cast<TabPage*>(this))).toStdString(); }

void TabPage::setText(std::string_view text)
{
    m_tab.setTabText(m_tab.indexOf(this), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace wp
