#include "platform/wayland/remote_desktop_portal.h"

#include "core/logging.h"
#include "platform/wayland/portal_responses.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <optional>

namespace lumisnap {

QString ErrorTraits<RemoteDesktopError>::message(RemoteDesktopError error)
{
    switch (error) {
    case RemoteDesktopError::noService:
        return QCoreApplication::translate(
            "lumisnap::RemoteDesktopPortal",
            "The desktop offers no remote desktop service (xdg-desktop-portal).");
    case RemoteDesktopError::refused:
        return QCoreApplication::translate(
            "lumisnap::RemoteDesktopPortal",
            "Lumisnap was not allowed to use the pointer, so it cannot turn the wheel.");
    case RemoteDesktopError::noPointer:
        return QCoreApplication::translate("lumisnap::RemoteDesktopPortal",
                                           "The desktop allowed remote control without the pointer.");
    case RemoteDesktopError::timedOut:
        return QCoreApplication::translate("lumisnap::RemoteDesktopPortal",
                                           "The desktop's remote desktop service did not answer in time.");
    case RemoteDesktopError::failed:
        return QCoreApplication::translate("lumisnap::RemoteDesktopPortal",
                                           "The desktop's remote desktop service failed.");
    case RemoteDesktopError::closed:
        return QCoreApplication::translate("lumisnap::RemoteDesktopPortal",
                                           "The desktop has ended Lumisnap's use of the pointer.");
    }
    return {};
}

namespace {

const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The device types of the portal's bit mask.
constexpr uint pointerDevice = 2;
// The vertical axis of NotifyPointerAxisDiscrete.
constexpr uint verticalAxis = 0;
// A notification is answered within milliseconds; this is only a bound.
constexpr int notifyTimeoutMs = 2000;

// "session_handle" comes as a string (as the portal has always sent it) or as an object path.
QString pathValue(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// Calls `method` of the RemoteDesktop interface, whose last argument is an options map that gets a
// handle token, and waits for the request's Response until `deadline` (measured by `elapsed`).
QCoro::Task<Expected<std::pair<uint, QVariantMap>>>
portalRequest(QDBusConnection bus, QString service, QString method, QVariantList arguments,
              QVariantMap options, std::chrono::milliseconds deadline, const QElapsedTimer *elapsed)
{
    const QString token = nextPortalToken();
    options.insert(QStringLiteral("handle_token"), token);
    auto response = PortalResponses::forRequest(bus, token);
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, portalDesktopPath, remoteDesktopInterface, method);
    call.setArguments(arguments << options);
    const auto remaining = [&] {
        return deadline - std::chrono::milliseconds(elapsed->elapsed());
    };
    const QDBusMessage reply = co_await bus.asyncCall(call, int(std::max<qint64>(1, remaining().count())));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(logPortal) << "RemoteDesktop" << method << "failed:" << reply.errorName()
                             << reply.errorMessage();
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
            co_return RemoteDesktopError::timedOut;
        co_return RemoteDesktopError::noService;
    }
    const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    response->listen(handle);
    std::optional<std::pair<uint, QVariantMap>> answer;
    while (!(answer = response->answerAt(handle))) {
        if (remaining().count() <= 0)
            break;
        co_await qCoro(response.get(), &PortalResponses::answered, remaining());
    }
    if (!answer) {
        qCWarning(logPortal) << "no answer to RemoteDesktop" << method << "in time; closing" << handle;
        // Dismisses a dialog the desktop may still show.
        bus.asyncCall(
            QDBusMessage::createMethodCall(service, handle, requestInterface, QStringLiteral("Close")));
        co_return RemoteDesktopError::timedOut;
    }
    qCDebug(logPortal) << "RemoteDesktop" << method << "answered" << answer->first << "after"
                       << elapsed->elapsed() << "ms";
    co_return *answer;
}

} // namespace

RemoteDesktopPortal::RemoteDesktopPortal(QDBusConnection bus, QString service)
    : m_bus(std::move(bus)), m_service(std::move(service))
{
}

RemoteDesktopPortal::~RemoteDesktopPortal()
{
    close();
}

bool RemoteDesktopPortal::offersPointer(std::chrono::milliseconds timeout) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(m_service, portalDesktopPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << remoteDesktopInterface << QStringLiteral("AvailableDeviceTypes");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, int(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const uint types = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    return (types & pointerDevice) != 0;
}

QCoro::Task<Expected<void>> RemoteDesktopPortal::open(std::chrono::milliseconds deadline)
{
    if (isOpen())
        co_return {};
    if (m_opening)
        co_return RemoteDesktopError::failed;
    m_opening = true;
    QElapsedTimer elapsed;
    elapsed.start();
    // What this coroutine touches after a wait: the object may be gone by then.
    const QPointer<RemoteDesktopPortal> self(this);
    const QDBusConnection bus = m_bus;
    const QString service = m_service;

    // Named arguments: GCC 12 destroys a coroutine's temporary arguments twice.
    const QString createSession = QStringLiteral("CreateSession");
    const QVariantList noArguments;
    const QVariantMap sessionOptions{{QStringLiteral("session_handle_token"), nextPortalToken()}};
    const auto created =
        co_await portalRequest(bus, service, createSession, noArguments, sessionOptions, deadline, &elapsed);
    if (!self)
        co_return RemoteDesktopError::closed;
    const auto fail = [this](Error error) -> Expected<void> {
        m_opening = false;
        return error;
    };
    if (!created)
        co_return fail(created.error());
    if (created->first != 0)
        co_return fail(RemoteDesktopError::refused);
    const QString session = pathValue(created->second.value(QStringLiteral("session_handle")));
    if (session.isEmpty())
        co_return fail(RemoteDesktopError::failed);
    m_session = session;
    m_bus.connect(QString(), m_session, sessionInterface, QStringLiteral("Closed"), this,
                  SLOT(onSessionClosed(QVariantMap)));

    const QString selectDevices = QStringLiteral("SelectDevices");
    const QVariantList sessionArgument{QVariant::fromValue(QDBusObjectPath(session))};
    const QVariantMap deviceOptions{{QStringLiteral("types"), pointerDevice}};
    const auto selected = co_await portalRequest(bus, service, selectDevices, sessionArgument, deviceOptions,
                                                 deadline, &elapsed);
    if (!self)
        co_return RemoteDesktopError::closed;
    if (!selected || selected->first != 0) {
        close();
        co_return fail(selected ? Error(RemoteDesktopError::refused) : selected.error());
    }

    // The desktop's dialog.
    const QString start = QStringLiteral("Start");
    const QVariantList startArguments{QVariant::fromValue(QDBusObjectPath(session)), QString()};
    const QVariantMap noOptions;
    const auto started =
        co_await portalRequest(bus, service, start, startArguments, noOptions, deadline, &elapsed);
    if (!self)
        co_return RemoteDesktopError::closed;
    // The desktop may have closed the session while its dialog was up.
    const bool endedMeanwhile = m_session != session;
    if (!started || started->first != 0 || endedMeanwhile) {
        close();
        if (!started)
            co_return fail(started.error());
        co_return fail(endedMeanwhile ? RemoteDesktopError::closed : RemoteDesktopError::refused);
    }
    if (!(started->second.value(QStringLiteral("devices")).toUInt() & pointerDevice)) {
        close();
        co_return fail(RemoteDesktopError::noPointer);
    }
    m_opening = false;
    co_return {};
}

Expected<void> RemoteDesktopPortal::notify(const QString &method, const QVariantList &arguments)
{
    if (!isOpen() || m_opening)
        return RemoteDesktopError::closed;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, portalDesktopPath, remoteDesktopInterface, method);
    call.setArguments(QVariantList{QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()} +
                      arguments);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, notifyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(logPortal) << "RemoteDesktop" << method << "failed:" << reply.errorName()
                             << reply.errorMessage();
        return RemoteDesktopError::failed;
    }
    return {};
}

Expected<void> RemoteDesktopPortal::movePointerBy(QPointF delta)
{
    return notify(QStringLiteral("NotifyPointerMotion"), {delta.x(), delta.y()});
}

Expected<void> RemoteDesktopPortal::turnWheel(int clicks)
{
    return notify(QStringLiteral("NotifyPointerAxisDiscrete"), {verticalAxis, clicks});
}

void RemoteDesktopPortal::close()
{
    if (m_session.isEmpty())
        return;
    qCDebug(logPortal) << "closing the remote desktop session" << m_session;
    m_bus.call(
        QDBusMessage::createMethodCall(m_service, m_session, sessionInterface, QStringLiteral("Close")),
        QDBus::NoBlock);
    forgetSession();
}

void RemoteDesktopPortal::forgetSession()
{
    m_bus.disconnect(QString(), m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap)));
    m_session.clear();
}

void RemoteDesktopPortal::onSessionClosed(const QVariantMap &)
{
    qCDebug(logPortal) << "the desktop closed the remote desktop session" << m_session;
    forgetSession();
    Q_EMIT closedByDesktop();
}

} // namespace lumisnap
