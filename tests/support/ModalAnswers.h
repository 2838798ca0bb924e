#pragma once

// Modal windows answered as a user answers them, from the event loop that runs while
// they are up: each time another modal window (a message box, a response window, a file
// dialog) becomes the one on top, `answer` is called with it once it is the active window
// (or after a few turns of the loop without that, as keys then go wherever the keyboard
// is), and it runs posted, so what it does may open and wait on a modal window of its
// own. A window that comes back on top after a box of its own is answered again.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

class ModalAnswers {
public:
    explicit ModalAnswers(std::function<void(QWidget& modal)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_watch, &QTimer::timeout, [this] { look(); });
        m_watch.start(10);
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // How many times a modal window came up on top.
    int shown() const { return m_shown; }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != m_onTop) {
            m_onTop = modal;
            m_waited = 0;
            m_pending = modal != nullptr;
            if (modal)
                ++m_shown;
        }
        if (!m_pending || !modal || !modal->isVisible())
            return;
        if (QApplication::activeWindow() != modal && ++m_waited < kTurnsToWait)
            return;
        m_pending = false;
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, [this, target] {
            if (target)
                m_answer(*target);
        });
    }

    static constexpr int kTurnsToWait = 25;
    std::function<void(QWidget&)> m_answer;
    QTimer m_watch;
    QPointer<QWidget> m_onTop;
    bool m_pending = false;
    int m_waited = 0;
    int m_shown = 0;
};

} // namespace testsupport
