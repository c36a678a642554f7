#pragma once

#include "core/error.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace lumisnap {

// Why the desktop's remote desktop service gave no session.
enum class RemoteDesktopError {
    noService, // no portal answers, or it offers no remote desktop
    refused,   // the user (or the desktop) did not allow it
    noPointer, // allowed, but without the pointer
    timedOut,  // no answer within the deadline; the request was closed
    failed,    // the service answered something unusable
    closed,    // the session is not open (never opened, closed, or ended by the desktop)
};

template <> struct ErrorTraits<RemoteDesktopError> {
    static constexpr const char *domain = "RemoteDesktopError";
    static QString message(RemoteDesktopError error);
};

// The desktop's remote desktop service, org.freedesktop.portal.RemoteDesktop, on a session bus
// (or, in tests, a peer connection that serves it): a session in which the program posts pointer
// input to the desktop, as a pointing device of its own, once the user has allowed it in the
// desktop's dialog. GNOME asks every time a session starts and cannot remember the answer.
// Without a screen cast in the same session the pointer moves only relatively.
class RemoteDesktopPortal : public QObject {
    Q_OBJECT
public:
    explicit RemoteDesktopPortal(QDBusConnection bus,
                                 QString service = QStringLiteral("org.freedesktop.portal.Desktop"));
    ~RemoteDesktopPortal() override;

    // Whether the portal offers a pointer: its RemoteDesktop interface answers within `timeout`
    // and lists the pointer among its device types.
    bool offersPointer(std::chrono::milliseconds timeout) const;

    // Creates a session for the pointer and starts it, which shows the desktop's dialog; waits
    // for the answers until `deadline` (past it the pending request is closed, dismissing any
    // dialog). Success once the user allowed the pointer. A session already open is kept.
    QCoro::Task<Expected<void>> open(std::chrono::milliseconds deadline);
    bool isOpen() const { return !m_session.isEmpty() && !m_opening; }

    // Moves the pointer by `delta` (logical pixels of the compositor).
    Expected<void> movePointerBy(QPointF delta);
    // Turns the vertical wheel by `clicks` detents: positive ones scroll the content down.
    Expected<void> turnWheel(int clicks);

    // Ends the session; the next open() asks again.
    void close();

Q_SIGNALS:
    // The desktop ended the session (the user stopped it, or the portal went away).
    void closedByDesktop();

private Q_SLOTS:
    void onSessionClosed(const QVariantMap &details);

private:
    Expected<void> notify(const QString &method, const QVariantList &arguments);
    void forgetSession();

    QDBusConnection m_bus;
    QString m_service;
    QString m_session;
    bool m_opening = false;
};

} // namespace lumisnap
