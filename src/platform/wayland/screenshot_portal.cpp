#include "platform/wayland/screenshot_portal.h"

#include "core/cancellation.h"
#include "core/logging.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/portal_responses.h"

#include <QBuffer>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumisnap {

namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, QString service)
    : m_bus(std::move(bus)), m_service(std::move(service))
{
}

bool ScreenshotPortal::isAvailable(std::chrono::milliseconds timeout) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(m_service, portalDesktopPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << screenshotInterface << QStringLiteral("version");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, int(timeout.count()));
    const bool available = reply.type() == QDBusMessage::ReplyMessage;
    qCDebug(logPortal) << "Screenshot portal at" << m_service << (available ? "answers" : "is absent:")
                       << reply.errorMessage();
    return available;
}

StoredScreenshotPermission ScreenshotPortal::storedPermission(std::chrono::milliseconds timeout) const
{
    const QString store = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
    QDBusMessage lookup =
        QDBusMessage::createMethodCall(store, QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                                       store, QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = m_bus.call(lookup, QDBus::Block, int(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return StoredScreenshotPermission::undecided;
    QMap<QString, QStringList> permissions;
    reply.arguments().constFirst().value<QDBusArgument>() >> permissions;
    const QStringList answer = permissions.value(QString());
    qCDebug(logPortal) << "stored screenshot permission:" << answer;
    if (answer.contains(QLatin1String("yes")))
        return StoredScreenshotPermission::granted;
    if (answer.contains(QLatin1String("no")))
        return StoredScreenshotPermission::denied;
    return StoredScreenshotPermission::undecided;
}

Expected<QString> ScreenshotPortal::fileFromResponse(uint response, const QVariantMap &results)
{
    // 1: the user cancelled the interaction; 2: refused or failed otherwise.
    if (response == 1)
        return DesktopPictureError::refused;
    if (response != 0)
        return DesktopPictureError::refused;
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isValid() || !uri.isLocalFile() || uri.toLocalFile().isEmpty())
        return DesktopPictureError::failed;
    return uri.toLocalFile();
}

Expected<QByteArray> ScreenshotPortal::takeFileBytes(const QString &path, const QDateTime &requested)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return DesktopPictureError::unreadable;
    if (info.ownerId() != ::geteuid())
        return DesktopPictureError::foreignFile;
    // File times may be coarser than the clock: allow a second.
    const bool fresh = info.lastModified() >= requested.addSecs(-1);
    QByteArray bytes;
    bool read = false;
    if (fresh) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            read = file.error() == QFileDevice::NoError;
        }
    }
    QFile::remove(path);
    qCDebug(logPortal) << "read and removed" << path << (fresh ? "" : "(refused: older than the request)");
    if (!fresh)
        return DesktopPictureError::foreignFile;
    if (!read || bytes.isEmpty())
        return DesktopPictureError::unreadable;
    return bytes;
}

Expected<QImage> ScreenshotPortal::takeFile(const QString &path, const QDateTime &requested)
{
    const Expected<QByteArray> bytes = takeFileBytes(path, requested);
    if (!bytes)
        return bytes.error();
    QByteArray data = *bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    if (picture.isNull())
        return DesktopPictureError::unreadable;
    return picture;
}

QCoro::Task<Expected<QString>> ScreenshotPortal::requestFile(std::chrono::milliseconds deadline,
                                                             bool interactive) const
{
    QDBusConnection bus = m_bus;
    const QString service = m_service;
    QElapsedTimer elapsed;
    elapsed.start();

    // Listen before asking, on the path the portal will give the request (on a connection
    // without a unique name, at every path), so that an early answer is not missed; the path in
    // the reply is the one whose answer counts.
    const QString token = nextPortalToken();
    auto responses = PortalResponses::forRequest(bus, token);

    QDBusMessage call = QDBusMessage::createMethodCall(service, portalDesktopPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("modal"), false},
                        {QStringLiteral("interactive"), interactive}};
    qCDebug(logPortal) << "asking" << service << "for a picture, deadline" << deadline.count() << "ms";
    const QDBusMessage reply = co_await bus.asyncCall(call, int(deadline.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(logPortal) << "the Screenshot call failed:" << reply.errorName() << reply.errorMessage();
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
            co_return DesktopPictureError::timedOut;
        co_return DesktopPictureError::noService;
    }
    const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    responses->listen(handle);

    std::optional<std::pair<uint, QVariantMap>> answer;
    while (!(answer = responses->answerAt(handle))) {
        const auto remaining = deadline - std::chrono::milliseconds(elapsed.elapsed());
        if (remaining.count() <= 0)
            break;
        co_await qCoro(responses.get(), &PortalResponses::answered, remaining);
    }
    if (!answer) {
        qCWarning(logPortal) << "no answer to" << handle << "within" << deadline.count() << "ms; closing it";
        // Dismisses a dialog the desktop may still show.
        bus.asyncCall(
            QDBusMessage::createMethodCall(service, handle, requestInterface, QStringLiteral("Close")));
        co_return DesktopPictureError::timedOut;
    }
    qCDebug(logPortal) << "answer" << answer->first << "after" << elapsed.elapsed() << "ms";
    if (interactive && answer->first == 1)
        co_return CancelledError::cancelled;
    co_return fileFromResponse(answer->first, answer->second);
}

QCoro::Task<Expected<QImage>> ScreenshotPortal::takePicture(std::chrono::milliseconds deadline,
                                                            bool interactive) const
{
    const QDateTime requested = QDateTime::currentDateTime();
    const Expected<QString> file = co_await requestFile(deadline, interactive);
    if (!file)
        co_return file.error();
    co_return takeFile(*file, requested);
}

QCoro::Task<Expected<QByteArray>> ScreenshotPortal::takePictureFile(std::chrono::milliseconds deadline) const
{
    const QDateTime requested = QDateTime::currentDateTime();
    const Expected<QString> file = co_await requestFile(deadline);
    if (!file)
        co_return file.error();
    co_return takeFileBytes(*file, requested);
}

} // namespace lumisnap
