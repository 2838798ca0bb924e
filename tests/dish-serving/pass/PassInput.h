#pragma once

// The cook's hands at the pass window, for the tests that work it as a cook does: the
// scanner, the keyboard, the modal windows as they come and go, and where a line is.

#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "tests/support/WindowMouse.h"

#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/ResponseWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pass_test {

using quillet::gs_find;
using quillet::w_mess;
using quillet::w_yesno;

// The standard modal response windows, each window's name and notice text recorded.
class WatchedResponseWindows : public wp::ResponseWindows {
public:
    WatchedResponseWindows()
        : m_install(*this)
    {
    }
    void run(wp::Window& window) override
    {
        // A notice shows gs_find.sname as it opens.
        opened.push_back(window.name() + (dynamic_cast<w_mess*>(&window) ? " " + gs_find.sname : ""));
        ++m_open;
        wp::ResponseWindows::standard().run(window);
        --m_open;
    }
    bool noneOpen() const { return m_open == 0; }
    std::vector<std::string> opened;

private:
    int m_open = 0;
    wp::ScopedInstall<wp::ResponseWindows> m_install;
};

// Keys as a scanner sends them: each at its own time, to the window that has the keyboard
// at that moment (the one the window system would give it to), one per turn of the loop.
class Scanner {
public:
    // The code's characters and Enter, `apart` ms apart, from `at` milliseconds on.
    void scanAt(int at, const std::string& code, int apart = 1)
    {
        for (std::size_t i = 0; i <= code.size(); ++i) {
            const char c = i < code.size() ? code[i] : '\r';
            QTimer::singleShot(at + static_cast<int>(i) * apart, Qt::PreciseTimer, [this, c] { press(c); });
        }
        m_pending += static_cast<int>(code.size()) + 1;
    }
    bool done() const { return m_pending == 0; }
    int lost() const { return m_lost; }

private:
    void press(char c)
    {
        --m_pending;
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) {
            ++m_lost;
            return;
        }
        if (c == '\r')
            QTest::keyClick(window, Qt::Key_Return);
        else
            QTest::keyClick(window, c);
    }
    int m_pending = 0;
    int m_lost = 0;
};

// Keys as the keyboard sends them: to the window that has the keyboard at that moment;
// with none, they are lost.
inline void typeToFocusWindow(const std::string& text, Qt::Key end)
{
    for (const char c : text) {
        if (QWindow* window = QGuiApplication::focusWindow())
            QTest::keyClick(window, c);
    }
    if (QWindow* window = QGuiApplication::focusWindow())
        QTest::keyClick(window, end);
}

// The centre of a row's first cell in a list, in the list's viewport.
inline QPoint rowPoint(wp::DataWindow& list, long row)
{
    return list.visualRect(list.model()->index(static_cast<int>(row - 1), 0)).center();
}

// A click on the first answer of the two-choice dialog, where the cook clicks.
inline void clickFirstAnswer(w_yesno& question)
{
    QApplication::processEvents();
    testsupport::clickThroughWindow(*question.dw_1->viewport(), rowPoint(*question.dw_1, 1));
}

// Whatever modal window is still up when a test has gone wrong is closed, so the test
// reports instead of waiting for ever.
class ModalGuard {
public:
    explicit ModalGuard(int deadlineMs = 20000)
    {
        QObject::connect(&m_deadline, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "left open: " << modal->objectName().toStdString();
                modal->close();
                QApplication::processEvents();
            }
        });
        m_deadline.start(deadlineMs);
    }

private:
    QTimer m_deadline;
};

} // namespace pass_test
