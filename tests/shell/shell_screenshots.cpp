// Pictures of the tray menu and the settings window's tabs, in the light and the dark palette,
// for the README:   scripts/with-desktop -- build/tests/shell/shell_screenshots docs
// The Permissions tab is shown both with access and without (scripted desktop).

#include "app/capture_store.h"
#include "shell/application_shell.h"
#include "shell/settings_window.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::RecordingAlertPresenter;

namespace {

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

void save(const QPixmap &pixmap, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    if (!pixmap.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const QPalette light = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    for (const auto &[scheme, palette] : {std::pair{QStringLiteral("light"), light},
                                          std::pair{QStringLiteral("dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {1280, 800}, 1.0, 1, 800)};
        RecordingAlertPresenter alerts;
        ApplicationShell::Options options;
        options.quit = [] {};
        ApplicationShell shell(platform, alerts, std::move(options));
        shell.store().addCapture(QImage(QSize(8, 8), QImage::Format_RGB32));

        QMenu &menu = shell.menu();
        menu.popup(QPoint(100, 100));
        QTest::qWait(200);
        save(menu.grab(), dir, QStringLiteral("menu-%1.png").arg(scheme));
        menu.hide();

        shell.openSettings();
        SettingsWindow &settings = *shell.settingsWindow();
        QTest::qWait(300);
        save(settings.grab(), dir, QStringLiteral("settings-general-%1.png").arg(scheme));
        settings.tabs().setCurrentIndex(1);
        QTest::qWait(100);
        save(settings.grab(), dir, QStringLiteral("settings-permissions-%1.png").arg(scheme));
        platform.screenAccess = false;
        settings.recheckScreenAccess();
        QTest::qWait(100);
        save(settings.grab(), dir, QStringLiteral("settings-permissions-needs-access-%1.png").arg(scheme));
        settings.close();
    }
    return 0;
}
