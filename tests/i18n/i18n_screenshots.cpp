// Pictures of the tray menu, the tray with a capture and the editor in the language of the
// locale, for the README:   LANGUAGE=de scripts/with-desktop -- build/tests/i18n/i18n_screenshots docs
// The pictures are named after the language: de-menu.png, de-tray.png, de-editor.png, and for a
// look at the longer labels, de-settings.png and de-scrolling.png.

#include "app/capture_store.h"
#include "shell/application_shell.h"
#include "shell/settings_window.h"
#include "shell/translations.h"
#include "support/fake_platform.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

// A window with a few lines of text on a desktop: something worth capturing.
QImage desktopCapture()
{
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 1280, 800);
    sky.setColorAt(0, QColor(70, 110, 160));
    sky.setColorAt(1, QColor(150, 90, 140));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(QRect(140, 100, 1000, 600), 12, 12);
    p.setBrush(QColor(200, 205, 215));
    for (int line = 0; line < 8; ++line)
        p.drawRoundedRect(QRect(200, 180 + line * 56, 880 - (line % 3) * 160, 18), 9, 9);
    return image;
}

// The shown top-level window that holds a widget of `className`.
QWidget *shownWindowWith(const char *className)
{
    QWidget *found = nullptr;
    const bool shown = QTest::qWaitFor([&found, className] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                for (QWidget *child : window->findChildren<QWidget *>())
                    if (child->inherits(className))
                        found = window;
        return found != nullptr;
    });
    return shown ? found : nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installTranslations(app);
    const QDir dir = ScreenshotOptions::fromArguments(app.arguments()).dir;
    const QString language = QLocale::system().uiLanguages().value(0).left(2);

    QTemporaryDir downloads;
    QTemporaryDir drags;
    FakePlatform platform;
    platform.screenList = {FakePlatform::makeScreen({0, 0}, {1280, 800}, 1.0, 1, 800)};
    RecordingAlertPresenter alerts;
    ApplicationShell::Options options;
    options.exportService = ImageExportService(QUrl::fromLocalFile(downloads.path()), drags.path());
    options.quit = [] {
    };
    ApplicationShell shell(platform, alerts, std::move(options));
    shell.store().addCapture(desktopCapture());

    QMenu &menu = shell.menu();
    menu.popup(QPoint(100, 100));
    if (!QTest::qWaitForWindowExposed(&menu))
        qWarning("the menu did not show");
    savePicture(menu.grab().toImage(), dir, language + QLatin1String("-menu.png"));
    menu.hide();

    // The card's thumbnail is made on a worker thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    if (QWidget *tray = shownWindowWith("lumisnap::CaptureTrayView"))
        savePicture(tray->grab().toImage(), dir, language + QLatin1String("-tray.png"));
    else
        qWarning("the tray did not show");

    shell.store().editItem(shell.store().items().front());
    if (QWidget *editor = shownWindowWith("lumisnap::AnnotationCanvasView")) {
        if (!QTest::qWaitForWindowExposed(editor))
            qWarning("the editor was not exposed");
        savePicture(editor->grab().toImage(), dir, language + QLatin1String("-editor.png"));
    } else {
        qWarning("the editor did not show");
    }

    shell.openSettings();
    SettingsWindow &settings = *shell.settingsWindow();
    if (QTest::qWaitForWindowExposed(&settings)) {
        platform.screenAccess = false;
        settings.tabs().setCurrentIndex(1);
        settings.recheckScreenAccess();
        savePicture(settings.grab().toImage(), dir, language + QLatin1String("-settings.png"));
    }
    settings.close();

    shell.store().startScrollingCapture(desktopCapture().copy(300, 200, 600, 300),
                                        QRectF(300, 200, 600, 300));
    if (QWidget *panel = shownWindowWith("lumisnap::ScrollingCaptureControls"))
        savePicture(panel->grab().toImage(), dir, language + QLatin1String("-scrolling.png"));
    else
        qWarning("the scrolling capture panel did not show");
    return 0;
}
