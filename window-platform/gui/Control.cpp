#include "window-platform/gui/Control.h"

#include "window-platform/gui/ControlContainer.h"

#include <QWidget>

#include <utility>

namespace wp {

std::string Control::name() const { return widget().objectName().toStdString(); }

void Control::setGeometryUnits(UnitRect geometry)
{
    m_geometry = geometry;
    applyGeometry();
}

void Control::applyGeometry()
{
    widget().setGeometry(unitsToPixelsX(m_geometry.x), unitsToPixelsY(m_geometry.y), unitsToPixelsX(m_geometry.width),
        unitsToPixelsY(m_geometry.height));
}

void Control::attach(QWidget* parent)
{
    if (auto* container = dynamic_cast<ControlContainer*>(parent))
        container->addToControlArray(*this);
    widget().setFocusPolicy(m_tabOrder > 0 ? Qt::StrongFocus : Qt::NoFocus);
    applyGeometry();
}

bool Control::deliverKey(int virtualKey)
{
    m_keyConsumed = false;
    runHandler(m_keyHandler, virtualKey);
    return std::exchange(m_keyConsumed, false);
}

} // namespace wp
