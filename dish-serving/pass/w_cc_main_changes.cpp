// The pass window's refresh on change: the change watch, and when its news is taken.

#include "dish-serving/pass/w_cc_main.h"

#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/Globals.h"

#include "platform/dbserver/ChangeWatch.h"

#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quillet {

namespace {

// How often a refresh held up by a box or by serving looks again whether it may run.
constexpr int kChangeRetryMs = 100;
// A code whose last key came less than this ago is still being typed: a scanner sends its
// keys a few milliseconds apart.
constexpr std::chrono::milliseconds kTypingPause{300};

} // namespace

void w_cc_main::startChangeWatch()
{
    if (m_changeWatch || !refreshOnChange())
        return;
    m_changeTimer = new QTimer(this);
    m_changeTimer->setSingleShot(true);
    connect(m_changeTimer, &QTimer::timeout, this, [this] { refreshForChange(); });
    connect(sle_tm, &QLineEdit::textEdited, this, [this] { m_lastKeyAt = std::chrono::steady_clock::now(); });
    // The tables the lists read are a shop database's, which the attach gives their change
    // triggers. Called on the watch's thread: the news goes to the window's thread as an
    // event, which the window drops with itself.
    m_changeWatch = std::make_unique<platform::dbserver::ChangeWatch>(
        sqlca.connectOptions(), platform::dbserver::shopChangeTables(), [this](std::uint64_t news) {
            QMetaObject::invokeMethod(
                this, [this, news] { databaseChanged(news); }, Qt::QueuedConnection);
        });
}

void w_cc_main::stopChangeWatch() { m_changeWatch.reset(); }

bool w_cc_main::changeWatchListening() const { return m_changeWatch && m_changeWatch->listening(); }

void w_cc_main::takeChangesAsSeen()
{
    if (m_changeWatch)
        m_seenNews = m_changeWatch->takeAsSeen();
    m_changePending = false;
}

void w_cc_main::databaseChanged(std::uint64_t news)
{
    // News that a refresh begun since has read (the window's own commit among it).
    if (news <= m_seenNews)
        return;
    m_changePending = true;
    if (m_changeTimer->isActive())
        return;
    const auto since
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_lastRefreshEnd);
    m_changeTimer->start(static_cast<int>(std::max<long long>(0, kChangeSpacingMs - since.count())));
}

void w_cc_main::refreshForChange()
{
    if (!m_changePending)
        return;
    // Not under a box, a question or serving, nor while a scan is being typed: the refresh
    // follows once they are over.
    const bool typing = sle_tm->changedByUser() && !sle_tm->text().empty()
        && std::chrono::steady_clock::now() - m_lastKeyAt < kTypingPause;
    if (m_refreshing || servingInHand() || QApplication::activeModalWidget() || typing) {
        m_changeTimer->start(kChangeRetryMs);
        return;
    }
    refresh(BarcodeField::KeepTyped);
}

} // namespace quillet
