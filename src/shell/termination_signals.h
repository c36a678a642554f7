#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace lumisnap {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread: the signal handler only writes
// to a socket pair, which the event loop watches. Installed once per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // `onSignal` receives the signal's number.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace lumisnap
