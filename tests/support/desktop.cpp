#include "support/desktop.h"

#include "support/lumisnap_session.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <unistd.h>

namespace lumisnap::testing {

QImage pattern(QSize size, int tint, QPoint origin)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int ry = y + origin.y();
        for (int x = 0; x < image.width(); ++x) {
            const int rx = x + origin.x();
            line[x] = qRgb((rx + tint) & 0xff, (ry * 3 + tint) & 0xff,
                           ((rx >> 8) * 40 + (ry >> 8) * 90 + 60) & 0xff);
        }
    }
    return image;
}

QImage pixelsOf(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    out.setColorSpace(QColorSpace());
    return out;
}

PatternWindow::PatternWindow(QImage image, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), m_image(std::move(image))
{
}

void PatternWindow::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void PatternWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, m_image);
}

int execUntilInputCloses(QCoreApplication &app)
{
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QByteArray programOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

QRect clientArea(quint64 window)
{
    const QString info = QString::fromLocal8Bit(
        programOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}));
    int fields[4];
    const char *names[4] = {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(names[i]))).match(info);
        if (!match.hasMatch())
            return {};
        fields[i] = match.captured(1).toInt();
    }
    return QRect(fields[0], fields[1], fields[2], fields[3]);
}

QRect areaAbovePanel(const Platform &platform)
{
    const std::optional<ScreenInfo> screen = platform.mainScreen();
    if (!screen || screen->visibleFrame == screen->frame)
        return {};
    // The global space's y grows upwards: the panel's strip is the visible frame's offset.
    const int panel = int(screen->visibleFrame.top() - screen->frame.top());
    return QRect(screen->rootGeometry.topLeft(), screen->rootGeometry.size() - QSize(0, panel));
}

std::unique_ptr<PatternWindow> showPattern(Platform &platform, const QImage &picture, const QRect &rect)
{
    auto window = std::make_unique<PatternWindow>(picture);
    window->setGeometry(rect);
    window->show();
    const QRect sample(100, 100, 200, 200);
    const bool shown = waitUntil([&] {
        const auto grab = platform.grabRootRect(sample.translated(rect.topLeft()));
        return grab && pixelsOf(*grab) == picture.copy(sample);
    });
    return shown ? std::move(window) : nullptr;
}

std::optional<PlatformWindow> instanceWindow(const Platform &platform, const LumisnapSession &session,
                                             const QString &title)
{
    for (const PlatformWindow &window : platform.windows()) {
        if (window.ownerPid == session.instancePid() && window.title == title && window.isOnScreen)
            return window;
    }
    return std::nullopt;
}

bool waitUntilStill(const std::function<std::optional<QImage>()> &look)
{
    QImage previous;
    QElapsedTimer sinceLast;
    int still = 0;
    return waitUntil([&] {
        if (sinceLast.isValid() && sinceLast.elapsed() < 250)
            return false;
        sinceLast.start();
        const std::optional<QImage> now = look();
        still = now && !previous.isNull() && *now == previous ? still + 1 : 0;
        previous = now ? *now : QImage();
        return still >= 2;
    });
}

} // namespace lumisnap::testing
