#include "shell/instance_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <utility>

namespace lumisnap {

namespace {

struct CommandNames {
    InstanceCommand command;
    const char *commandLine;
    const char *busMethod;
};

constexpr std::array<CommandNames, 7> commandNames{{
    {InstanceCommand::captureArea, "area", "CaptureArea"},
    {InstanceCommand::captureWindow, "window", "CaptureWindow"},
    {InstanceCommand::captureFullScreen, "full", "CaptureFullScreen"},
    {InstanceCommand::captureScrollingArea, "scrolling", "CaptureScrollingArea"},
    {InstanceCommand::showTray, "tray", "OpenRecentCaptures"},
    {InstanceCommand::openSettings, "settings", "OpenSettings"},
    {InstanceCommand::quit, "quit", "Quit"},
}};

const CommandNames &namesOf(InstanceCommand command)
{
    for (const CommandNames &names : commandNames) {
        if (names.command == command)
            return names;
    }
    Q_UNREACHABLE();
}

// Capture commands are answered at once; a quit is answered when the instance has decided, which
// may wait for the user to close an alert about a capture that could not be saved.
constexpr int commandReplyTimeoutMs = 25000;
constexpr int quitReplyTimeoutMs = 10 * 60 * 1000;

} // namespace

QString commandLineName(InstanceCommand command)
{
    return QString::fromLatin1(namesOf(command).commandLine);
}

std::optional<InstanceCommand> commandFromCommandLineName(const QString &name)
{
    for (const CommandNames &names : commandNames) {
        if (name == QLatin1String(names.commandLine))
            return names.command;
    }
    return std::nullopt;
}

QString busMethodName(InstanceCommand command)
{
    return QString::fromLatin1(namesOf(command).busMethod);
}

InstanceService::InstanceService(QDBusConnection bus, Handler handler, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_handler(std::move(handler))
{
}

InstanceService::~InstanceService()
{
    release();
}

void InstanceService::release()
{
    if (!m_registered)
        return;
    m_registered = false;
    m_bus.unregisterObject(QString::fromLatin1(instanceObjectPath));
    // A call to the bus: it is answered after everything this connection sent before it.
    if (m_bus.isConnected())
        m_bus.interface()->unregisterService(QString::fromLatin1(instanceBusName));
}

InstanceService::Claim InstanceService::claim(std::optional<std::chrono::milliseconds> waitFor)
{
    if (!m_bus.isConnected())
        return Claim::failed;
    // The object first, so that the name never points at nothing.
    if (!m_registered) {
        m_registered = m_bus.registerObject(QString::fromLatin1(instanceObjectPath), this,
                                            QDBusConnection::ExportScriptableSlots);
        if (!m_registered)
            return Claim::failed;
    }
    QDBusConnectionInterface *bus = m_bus.interface();
    const QString name = QString::fromLatin1(instanceBusName);
    const auto reply = bus->registerService(
        name, waitFor ? QDBusConnectionInterface::QueueService : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::failed;
    switch (reply.value()) {
    case QDBusConnectionInterface::ServiceRegistered:
        return Claim::owned;
    case QDBusConnectionInterface::ServiceNotRegistered:
        return Claim::anotherRunning;
    case QDBusConnectionInterface::ServiceQueued:
        break;
    }

    // In the queue behind an instance that is quitting: the bus hands us the name when it goes.
    QEventLoop loop;
    bool acquired = false;
    const auto connection =
        connect(bus, &QDBusConnectionInterface::serviceRegistered, &loop, [&](const QString &registered) {
            if (registered == name) {
                acquired = true;
                loop.quit();
            }
        });
    QTimer::singleShot(*waitFor, &loop, &QEventLoop::quit);
    if (bus->serviceOwner(name).value() == m_bus.baseService())
        acquired = true;
    else
        loop.exec();
    disconnect(connection);
    if (acquired)
        return Claim::owned;
    bus->unregisterService(name); // leave the queue
    return Claim::anotherRunning;
}

void InstanceService::dispatch(InstanceCommand command, const QDBusMessage &message)
{
    // Every method takes no arguments, as the introspection says; Qt would pass any on.
    if (!message.signature().isEmpty()) {
        message.setDelayedReply(true);
        m_bus.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QCoreApplication::translate("lumisnap::CommandLine",
                                        "%1 takes no arguments, but was called with \"%2\"")
                .arg(message.member(), message.signature())));
        return;
    }
    message.setDelayedReply(true);
    QDBusConnection bus = m_bus;
    m_handler(command, [bus, message](std::optional<QString> refusal) mutable {
        bus.send(refusal ? message.createErrorReply(QString::fromLatin1(instanceRefusedError), *refusal)
                         : message.createReply());
    });
}

void InstanceService::CaptureArea(const QDBusMessage &message)
{
    dispatch(InstanceCommand::captureArea, message);
}
void InstanceService::CaptureWindow(const QDBusMessage &message)
{
    dispatch(InstanceCommand::captureWindow, message);
}
void InstanceService::CaptureFullScreen(const QDBusMessage &message)
{
    dispatch(InstanceCommand::captureFullScreen, message);
}
void InstanceService::CaptureScrollingArea(const QDBusMessage &message)
{
    dispatch(InstanceCommand::captureScrollingArea, message);
}
void InstanceService::OpenRecentCaptures(const QDBusMessage &message)
{
    dispatch(InstanceCommand::showTray, message);
}
void InstanceService::OpenSettings(const QDBusMessage &message)
{
    dispatch(InstanceCommand::openSettings, message);
}
void InstanceService::Quit(const QDBusMessage &message)
{
    dispatch(InstanceCommand::quit, message);
}

void InstanceService::stayOnTheBus(std::function<QDBusConnection()> reconnect,
                                   std::chrono::milliseconds interval)
{
    m_reconnect = std::move(reconnect);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &InstanceService::rejoinTheBus);
    timer->start(interval);
}

void InstanceService::rejoinTheBus()
{
    if (m_bus.isConnected() || !m_reconnect)
        return;
    QDBusConnection bus = m_reconnect();
    if (!bus.isConnected())
        return;
    m_bus.unregisterObject(QString::fromLatin1(instanceObjectPath));
    m_registered = false;
    m_bus = bus;
    if (claim() != Claim::owned)
        release(); // someone else serves the name; stay off it and try nothing more
}

CommandDelivery sendInstanceCommand(const QDBusConnection &bus, InstanceCommand command)
{
    if (!bus.isConnected())
        return {CommandDelivery::unreachable,
                QCoreApplication::translate("lumisnap::CommandLine", "no session bus: %1")
                    .arg(bus.lastError().message())};
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(instanceBusName), QString::fromLatin1(instanceObjectPath),
        QString::fromLatin1(instanceInterface), busMethodName(command));
    const QDBusMessage reply =
        bus.call(call, QDBus::BlockWithGui,
                 command == InstanceCommand::quit ? quitReplyTimeoutMs : commandReplyTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {CommandDelivery::taken, QString()};
    if (reply.errorName() == QLatin1String(instanceRefusedError))
        return {CommandDelivery::refused, reply.errorMessage()};
    return {CommandDelivery::unreachable, reply.errorMessage()};
}

namespace {

QString instanceLockPath()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("lumisnap-instance-%1.lock").arg(display));
}

} // namespace

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::acquire(std::chrono::milliseconds waitFor)
{
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(instanceLockPath()).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return true;
    const QDeadlineTimer deadline(waitFor);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool InstanceLock::isHeld()
{
    const int fd =
        ::open(QFile::encodeName(instanceLockPath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void prepareTypesForTheBus()
{
    // The types of the failure that the bus thread hands on for every error reply.
    QMetaType::fromType<QDBusError>().id();
    QMetaType::fromType<QDBusMessage>().id();
}

bool instanceIsRunning(const QDBusConnection &bus)
{
    return bus.isConnected() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(instanceBusName)).value();
}

} // namespace lumisnap
