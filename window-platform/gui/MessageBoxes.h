#pragma once

// Message boxes: modal, returning the number (from 1) of the button pressed. A box with
// title and text only shows the information icon and OK. They go through a seam, so
// tests answer them with ScriptedMessageBoxes and see every box that was shown.

#include "window-platform/gui/Seam.h"

#include <deque>
#include <string>
#include <vector>

namespace wp {

enum class Icon { Information, StopSign, Exclamation, Question, None };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

struct MessageBoxRequest {
    std::string title;
    std::string text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::OK;
    int defaultButton = 1;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int show(const MessageBoxRequest& request) = 0;

    static MessageBoxes& current() { return Seam<MessageBoxes>::current(); }
    static MessageBoxes& standard();
};

// The text as the standard box shows it: CR, LF, CR LF and LF CR each break the line
// once. Boxes are recorded with their text as given.
std::string displayedText(const std::string& text);

// MessageBox(title, text, icon, buttons, default).
int messageBox(std::string title, std::string text, Icon icon = Icon::Information, Buttons buttons = Buttons::OK,
    int defaultButton = 1);

// Records every box and answers with the scripted buttons in turn, then with each box's
// default button.
class ScriptedMessageBoxes : public MessageBoxes {
public:
    ScriptedMessageBoxes()
        : m_install(*this)
    {
    }
    void answer(int button) { m_answers.push_back(button); }
    const std::vector<MessageBoxRequest>& shown() const { return m_shown; }
    int show(const MessageBoxRequest& request) override;

private:
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_shown;
    ScopedInstall<MessageBoxes> m_install;
};

} // namespace wp
