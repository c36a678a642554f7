#include "platform/wayland/kwin_screenshot.h"

#include "core/logging.h"
#include "platform/wayland/desktop_picture.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString screenShotPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString screenShotInterface = QStringLiteral("org.kde.KWin.ScreenShot2");

// Reads `size` bytes from `fd`, or what comes until its writer closes it, within the deadline
// (nullopt past it).
std::optional<QByteArray> readPipe(int fd, qsizetype size, std::chrono::milliseconds deadline)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray data(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < size) {
        const qint64 left = deadline.count() - elapsed.elapsed();
        if (left <= 0)
            return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        const int polled = ::poll(&readable, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        const ssize_t n = ::read(fd, data.data() + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    data.truncate(got);
    return data;
}

} // namespace

KWinScreenShot::KWinScreenShot(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool KWinScreenShot::isAvailable(std::chrono::milliseconds timeout) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(kwinService, screenShotPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << screenShotInterface << QStringLiteral("Version");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, int(timeout.count()));
    qCDebug(logPortal) << "KWin's ScreenShot2"
                       << (reply.type() == QDBusMessage::ReplyMessage ? "answers" : "is absent");
    return reply.type() == QDBusMessage::ReplyMessage;
}

Expected<QImage> KWinScreenShot::imageFromRaw(const QVariantMap &layout, const QByteArray &data)
{
    const int width = layout.value(QStringLiteral("width")).toInt();
    const int height = layout.value(QStringLiteral("height")).toInt();
    const int stride = layout.value(QStringLiteral("stride")).toInt();
    const int format = layout.value(QStringLiteral("format")).toInt();
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats || width <= 0 || height <= 0)
        return DesktopPictureError::unreadable;
    const QImage raw(reinterpret_cast<const uchar *>(data.constData()), width, height, stride,
                     QImage::Format(format));
    if (raw.isNull() || raw.bytesPerLine() != stride || data.size() < qsizetype(stride) * height)
        return DesktopPictureError::unreadable;
    // Screens are opaque: whatever alpha the pixels carry is not part of the picture.
    QImage image = raw.convertToFormat(QImage::Format_RGB32);
    if (image.constBits() == raw.constBits())
        image = image.copy(); // no longer tied to `data`
    return image;
}

QCoro::Task<Expected<QImage>> KWinScreenShot::takeWorkspace(std::chrono::milliseconds deadline) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        co_return DesktopPictureError::failed;
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, screenShotPath, screenShotInterface,
                                                       QStringLiteral("CaptureWorkspace"));
    call << QVariantMap{{QStringLiteral("native-resolution"), true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    ::close(fds[1]);
    QDBusMessage reply;
    {
        // The call, and the pending call's copy of it, hold the writing end too: KWin's closing
        // its end ends the data only once they are gone.
        QDBusPendingCall pending = m_bus.asyncCall(call, int(deadline.count()));
        call = QDBusMessage();
        reply = co_await pending;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ::close(fds[0]);
        qCWarning(logPortal) << "KWin's CaptureWorkspace failed:" << reply.errorName()
                             << reply.errorMessage();
        if (reply.errorName().endsWith(QLatin1String(".NoAuthorized")))
            co_return DesktopPictureError::refused;
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            co_return DesktopPictureError::timedOut;
        co_return DesktopPictureError::failed;
    }
    const QVariantMap layout = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    qCDebug(logPortal) << "KWin's workspace picture" << layout << "after" << elapsed.elapsed() << "ms";
    // The layout tells how much comes.
    const qsizetype size = qsizetype(layout.value(QStringLiteral("stride")).toLongLong()) *
                           layout.value(QStringLiteral("height")).toLongLong();
    if (size <= 0 || size > (qsizetype(1) << 31)) {
        ::close(fds[0]);
        co_return DesktopPictureError::unreadable;
    }
    const std::optional<QByteArray> data =
        readPipe(fds[0], size, std::max(0ms, deadline - std::chrono::milliseconds(elapsed.elapsed())));
    ::close(fds[0]);
    if (!data)
        co_return DesktopPictureError::timedOut;
    co_return imageFromRaw(layout, *data);
}

namespace {

constexpr auto busQuestionTimeout = 3s;
constexpr auto pictureDeadline = 10s;

class KWinSource : public WholeDesktopSource {
public:
    KWinSource(QDBusConnection bus, std::unique_ptr<WholeDesktopSource> fallback)
        : m_kwin(std::move(bus)), m_fallback(std::move(fallback))
    {
    }

    bool isAvailable() override
    {
        return (!m_refusedByKWin && m_kwin.isAvailable(busQuestionTimeout)) || m_fallback->isAvailable();
    }
    bool isRefused() override { return m_fallback->isRefused(); }

    QCoro::Task<Expected<QImage>> takePicture() override
    {
        if (!m_refusedByKWin) {
            Expected<QImage> picture = co_await m_kwin.takeWorkspace(pictureDeadline);
            if (picture)
                co_return picture;
            // KWin's answer does not change while the program runs.
            m_refusedByKWin = picture.error().is(DesktopPictureError::refused);
            qCWarning(logPortal) << "KWin did not take the picture, asking the portal:"
                                 << picture.error().message();
        }
        Expected<QImage> picture = co_await m_fallback->takePicture();
        if (!picture && m_refusedByKWin && picture.error().is(DesktopPictureError::noService))
            co_return Error::system(QCoreApplication::translate(
                "lumisnap::KWinScreenShot",
                "KWin lets a program take screenshots only when its installed desktop entry asks for it, "
                "and this Lumisnap has none (the package installs "
                "/usr/share/applications/io.lumisnap.Lumisnap.desktop, whose Exec names /usr/bin/lumisnap). "
                "Install Lumisnap from its package, or install the Debian package xdg-desktop-portal-kde, "
                "then log out and back in."));
        co_return picture;
    }

private:
    KWinScreenShot m_kwin;
    std::unique_ptr<WholeDesktopSource> m_fallback;
    bool m_refusedByKWin = false;
};

} // namespace

std::unique_ptr<WholeDesktopSource> makeKWinSource(QDBusConnection bus,
                                                   std::unique_ptr<WholeDesktopSource> fallback)
{
    return std::make_unique<KWinSource>(std::move(bus), std::move(fallback));
}

} // namespace lumisnap
