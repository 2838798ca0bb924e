#include "window-platform/gui/MessageBoxes.h"

#include "window-platform/gui/KeyboardReturn.h"
#include "window-platform/gui/WindowManagerHints.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace wp {
namespace {

std::vector<QMessageBox::StandardButton> buttonsOf(Buttons buttons)
{
    using B = QMessageBox::StandardButton;
    switch (buttons) {
    case Buttons::OK:
        return {B::Ok};
    case Buttons::OKCancel:
        return {B::Ok, B::Cancel};
    case Buttons::YesNo:
        return {B::Yes, B::No};
    case Buttons::YesNoCancel:
        return {B::Yes, B::No, B::Cancel};
    case Buttons::RetryCancel:
        return {B::Retry, B::Cancel};
    case Buttons::AbortRetryIgnore:
        return {B::Abort, B::Retry, B::Ignore};
    }
    return {B::Ok};
}

QMessageBox::Icon iconOf(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::StopSign:
        return QMessageBox::Critical;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

class QtMessageBoxes : public MessageBoxes {
public:
    int show(const MessageBoxRequest& request) override
    {
        const KeyboardReturn keyboard;
        QMessageBox box(iconOf(request.icon), QString::fromStdString(request.title),
            QString::fromStdString(displayedText(request.text)), QMessageBox::NoButton, dialogOwner(keyboard.opener()));
        const auto buttons = buttonsOf(request.buttons);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            QPushButton* button = box.addButton(buttons[i]);
            if (static_cast<int>(i) + 1 == request.defaultButton)
                box.setDefaultButton(button);
        }
        keepOffTaskBar(box);
        keepPlacementTrue(box);
        box.exec();
        keyboard.giveBack();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (box.clickedButton() == box.button(buttons[i]))
                return static_cast<int>(i) + 1;
        }
        // Closed without a button: the last one (Cancel or No), as Esc answers.
        return static_cast<int>(buttons.size());
    }
};

} // namespace

std::string displayedText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            shown += c;
            continue;
        }
        shown += '\n';
        // A pair of different line-break characters is one break.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
            ++i;
    }
    return shown;
}

MessageBoxes& MessageBoxes::standard()
{
    static QtMessageBoxes boxes;
    return boxes;
}

int messageBox(std::string title, std::string text, Icon icon, Buttons buttons, int defaultButton)
{
    return MessageBoxes::current().show({std::move(title), std::move(text), icon, buttons, defaultButton});
}

int ScriptedMessageBoxes::show(const MessageBoxRequest& request)
{
    m_shown.push_back(request);
    if (m_answers.empty())
        return request.defaultButton;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace wp
