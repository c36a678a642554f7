#include "support/wayland.h"

#include "support/desktop.h"

#include <QApplication>
#include <QDirIterator>
#include <QScreen>
#include <QTemporaryDir>

#include <cstring>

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

std::optional<QImage> compositorPicture()
{
    QStringList command = compositorPictureCommand();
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

QStringList picturesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("*.png")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

NativeWaylandWindow::NativeWaylandWindow(const QString &executable, int tint)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_process.setProcessEnvironment(environment);
    m_process.start(executable, {QStringLiteral("--native-wayland-window"), QString::number(tint)});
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
    if (argc != 3 || std::strcmp(argv[1], "--native-wayland-window") != 0)
        return std::nullopt;
    const int tint = std::atoi(argv[2]);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return 2;
    PatternWindow window(pattern(QGuiApplication::primaryScreen()->size(), tint));
    window.showFullScreen();
    return execUntilInputCloses(app);
}

} // namespace lumisnap::testing
