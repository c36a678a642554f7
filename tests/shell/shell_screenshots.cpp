// Pictures of the tray menu and the settings window's tabs, in the light and the dark palette,
// for the README:   scripts/with-desktop -- build/tests/shell/shell_screenshots docs
// The Permissions tab is shown both with access and without (scripted desktop).

#include "app/capture_store.h"
#include "shell/application_shell.h"
#include "shell/settings_window.h"
#include "support/fake_platform.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir dir = ScreenshotOptions::fromArguments(app.arguments()).dir;
    for (const auto &[scheme, palette] : lightAndDark()) {
        QApplication::setPalette(palette);
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {1280, 800}, 1.0, 1, 800)};
        RecordingAlertPresenter alerts;
        ApplicationShell::Options options;
        options.quit = [] {
        };
        ApplicationShell shell(platform, alerts, std::move(options));
        shell.store().addCapture(QImage(QSize(8, 8), QImage::Format_RGB32));

        QMenu &menu = shell.menu();
        menu.popup(QPoint(100, 100));
        QTest::qWait(200);
        savePicture(menu.grab().toImage(), dir, QStringLiteral("menu-%1.png").arg(scheme));
        menu.hide();

        shell.openSettings();
        SettingsWindow &settings = *shell.settingsWindow();
        QTest::qWait(300);
        savePicture(settings.grab().toImage(), dir, QStringLiteral("settings-general-%1.png").arg(scheme));
        settings.tabs().setCurrentIndex(1);
        QTest::qWait(100);
        savePicture(settings.grab().toImage(), dir,
                    QStringLiteral("settings-permissions-%1.png").arg(scheme));
        platform.screenAccess = false;
        settings.recheckScreenAccess();
        QTest::qWait(100);
        savePicture(settings.grab().toImage(), dir,
                    QStringLiteral("settings-permissions-needs-access-%1.png").arg(scheme));
        settings.close();
    }
    return 0;
}
