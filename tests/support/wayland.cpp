#include "support/wayland.h"

#include "support/desktop.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace lumisnap::testing {

QString waylandCompositor()
{
    return qEnvironmentVariable("LUMISNAP_WAYLAND_COMPOSITOR");
}

bool waylandSessionHasPortal()
{
    return qEnvironmentVariable("LUMISNAP_WAYLAND_PORTAL") == QLatin1String("1");
}

QString waylandScreenshotPermission()
{
    return qEnvironmentVariable("LUMISNAP_WAYLAND_SCREENSHOT_PERMISSION");
}

QStringList compositorPictureCommand()
{
    const QString compositor = waylandCompositor();
    if (compositor == QLatin1String("sway"))
        return {QStringLiteral("grim"), QStringLiteral("-t"), QStringLiteral("png")};
    if (compositor == QLatin1String("gnome"))
        return {QStringLiteral("gnome-screenshot"), QStringLiteral("-f")};
    return {};
}

namespace {

// KWin's own picture of the screen: org.kde.KWin.ScreenShot2 writes its pixels into a pipe and
// answers with their layout. KWin serves only programs that a desktop entry allows
// (scripts/with-wayland --allow-kwin-screenshot).
std::optional<QImage> kwinPicture()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // The message holds a copy of the pipe's writing end: it must be gone before the read can end.
    const QDBusMessage reply = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureActiveScreen"));
        call << QVariantMap() << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        ::close(fds[1]);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    }();
    QByteArray data;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // Until KWin closes its end, within the deadline.
        QElapsedTimer waited;
        waited.start();
        char buffer[1 << 16];
        pollfd readable{fds[0], POLLIN, 0};
        while (::poll(&readable, 1, int(std::max<qint64>(0, 20000 - waited.elapsed()))) > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            data.append(buffer, n);
        }
    }
    ::close(fds[0]);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap layout = qdbus_cast<QVariantMap>(reply.arguments().first());
    const int width = layout.value(QStringLiteral("width")).toInt();
    const int height = layout.value(QStringLiteral("height")).toInt();
    const int stride = layout.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(layout.value(QStringLiteral("format")).toInt());
    if (width <= 0 || height <= 0 || stride < width * 4 || data.size() < qsizetype(stride) * height)
        return std::nullopt;
    const QImage image(reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format);
    return pixelsOf(image);
}

} // namespace

namespace {

// The picture that `command` (with the file's name added) writes.
std::optional<QImage> pictureByCommand(QStringList command)
{
    QTemporaryDir dir;
    if (command.isEmpty() || !dir.isValid())
        return std::nullopt;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    const QString program = command.takeFirst();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, command << file);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    const QImage image(file);
    if (image.isNull())
        return std::nullopt;
    return pixelsOf(image);
}

// GNOME Shell's picture of the screen without the flash that gnome-screenshot asks for: for half a
// second after each of those, a veil over the whole screen takes the pointer and its wheel, and
// shows in any picture taken meanwhile (the program's frames too). The shell serves only the few
// programs that hold certain bus names: this process takes gnome-screenshot's. nullopt when the
// shell refuses; it may take a moment to learn the new name.
std::optional<QImage> gnomeShellPicture()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    static const bool named = bus.registerService(QStringLiteral("org.gnome.Screenshot"));
    QTemporaryDir dir;
    if (!named || !dir.isValid())
        return std::nullopt;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    call << false /* cursor */ << false /* flash */ << file;
    QDBusMessage reply;
    const bool answered = QTest::qWaitFor(
        [&] {
            reply = bus.call(call, QDBus::Block, 20000);
            return reply.type() == QDBusMessage::ReplyMessage ||
                   reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.AccessDenied");
        },
        5000);
    if (!answered || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2 ||
        !reply.arguments().constFirst().toBool())
        return std::nullopt;
    const QImage image(reply.arguments().at(1).toString());
    if (image.isNull())
        return std::nullopt;
    return pixelsOf(image);
}

} // namespace

std::optional<QImage> compositorPicture()
{
    if (waylandCompositor() == QLatin1String("kwin"))
        return kwinPicture();
    if (waylandCompositor() == QLatin1String("gnome"))
        return gnomeShellPicture();
    return pictureByCommand(compositorPictureCommand());
}

std::optional<QImage> compositorPictureOfOutput(const QString &output)
{
    if (waylandCompositor() != QLatin1String("sway"))
        return std::nullopt;
    return pictureByCommand(compositorPictureCommand() << QStringLiteral("-o") << output);
}

std::optional<QImage> compositorPictureOfRect(const QRect &rect, int scale)
{
    if (waylandCompositor() != QLatin1String("sway"))
        return std::nullopt;
    QStringList command = compositorPictureCommand();
    if (scale > 0)
        command << QStringLiteral("-s") << QString::number(scale);
    return pictureByCommand(
        command
        << QStringLiteral("-g")
        << QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
}

QStringList picturesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("*.png")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

NativeWaylandWindow::NativeWaylandWindow(const QString &executable, int tint, QSize size)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_process.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--native-wayland-window"), QString::number(tint)};
    if (size.isValid())
        arguments << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    m_process.start(executable, arguments);
    m_process.waitForStarted();
}

NativeWaylandWindow::~NativeWaylandWindow()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

std::optional<int> runNativeWaylandWindow(int &argc, char **argv)
{
    if ((argc != 3 && argc != 4) || std::strcmp(argv[1], "--native-wayland-window") != 0)
        return std::nullopt;
    const int tint = std::atoi(argv[2]);
    const QStringList size = argc == 4 ? QString::fromLatin1(argv[3]).split(QLatin1Char('x')) : QStringList();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return 2;
    if (size.size() == 2) {
        PatternWindow window(pattern(QSize(size[0].toInt(), size[1].toInt()), tint));
        window.setFixedSize(window.image().size());
        window.show();
        return execUntilInputCloses(app);
    }
    PatternWindow window(pattern(QGuiApplication::primaryScreen()->size(), tint));
    window.showFullScreen();
    return execUntilInputCloses(app);
}

namespace {

const QString mutterRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

} // namespace

MutterRemoteInput::MutterRemoteInput()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(mutterRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                       mutterRemoteDesktop, QStringLiteral("CreateSession")),
        QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qWarning() << "Mutter's remote desktop gave no session:" << reply.errorMessage();
        return;
    }
    m_session = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!call(QStringLiteral("Start"), {}))
        m_session.clear();
}

MutterRemoteInput::~MutterRemoteInput()
{
    if (isValid())
        call(QStringLiteral("Stop"), {});
}

bool MutterRemoteInput::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        mutterRemoteDesktop, m_session, mutterRemoteDesktop + QStringLiteral(".Session"), method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "Mutter's remote desktop refused" << method << reply.errorMessage();
        return false;
    }
    return true;
}

bool MutterRemoteInput::key(quint32 keysym, const QList<quint32> &modifiers)
{
    bool ok = true;
    for (const quint32 modifier : modifiers)
        ok = call(QStringLiteral("NotifyKeyboardKeysym"), {modifier, true}) && ok;
    // As fingers do: GTK 4's dialogs took a key that came in the same moment as its Alt for the
    // plain key.
    if (!modifiers.isEmpty())
        QTest::qWait(100);
    ok = call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, true}) && ok;
    ok = call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, false}) && ok;
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        ok = call(QStringLiteral("NotifyKeyboardKeysym"), {*modifier, false}) && ok;
    return ok;
}

bool MutterRemoteInput::movePointerBy(double dx, double dy)
{
    return call(QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
}

bool MutterRemoteInput::click(int button)
{
    return this->button(true, button) && this->button(false, button);
}

bool MutterRemoteInput::button(bool pressed, int button)
{
    return call(QStringLiteral("NotifyPointerButton"), {button, pressed});
}

bool MutterRemoteInput::wheel(int steps)
{
    return call(QStringLiteral("NotifyPointerAxisDiscrete"), {0u, steps});
}

} // namespace lumisnap::testing
