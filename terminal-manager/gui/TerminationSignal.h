#pragma once

// SIGTERM and SIGINT on the Qt event loop: the handler only writes a byte to a
// socket pair, and a QSocketNotifier runs the callback on the main thread, where the
// program closes the same way as on the host's close message.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tavrin::gui {

class TerminationSignal final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignal() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tavrin::gui
