#include "support/screenshots.h"

#include "platform/x11/x11_platform.h"

#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>
#include <memory>

namespace lumisnap::testing {

ScreenshotOptions ScreenshotOptions::fromArguments(const QStringList &arguments)
{
    ScreenshotOptions options;
    options.dir =
        QDir(arguments.size() > 1 && !arguments.at(1).startsWith(QLatin1String("--")) ? arguments.at(1)
                                                                                      : QStringLiteral("."));
    options.dir.mkpath(QStringLiteral("."));
    options.compositor = arguments.contains(QStringLiteral("--compositor"));
    return options;
}

QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
    palette.setColor(QPalette::Mid, QColor(0x48, 0x48, 0x4c));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x55));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x85, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x75));
    return palette;
}

QList<std::pair<QString, QPalette>> lightAndDark()
{
    return {{QStringLiteral("light"), lightPalette()}, {QStringLiteral("dark"), darkPalette()}};
}

void savePicture(const QImage &image, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    if (!image.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

Compositor::Compositor(bool run)
{
    if (!run)
        return;
    m_picom.start(QStringLiteral("picom"), {QStringLiteral("--backend"), QStringLiteral("xrender")});
    m_picom.waitForStarted();
    const auto x11 = X11Platform::connect();
    if (!x11 || !QTest::qWaitFor([&] { return (*x11)->isCompositing(); }, 10000))
        std::fprintf(stderr, "gave up waiting for picom\n");
}

Compositor::~Compositor()
{
    if (m_picom.state() == QProcess::NotRunning)
        return;
    m_picom.terminate();
    m_picom.waitForFinished(3000);
}

} // namespace lumisnap::testing
