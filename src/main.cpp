#include "app/capture_store.h"
#include "menu/command_line.h"
#include "platform/x11/x11_platform.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

using namespace lumisnap;

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    {
        QCoreApplication commandApp(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const auto exitCode = runCommandLine(arguments, {out, err}, [] { return X11Platform::connect(); });
        if (exitCode)
            return *exitCode;
    }

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lumisnap"));
    app.setQuitOnLastWindowClosed(false);

    auto platform = X11Platform::connect();
    if (!platform) {
        std::fprintf(stderr, "lumisnap: %s\n", qPrintable(platform.error().message()));
        return 1;
    }

    // The one export service and the one store of the run.
    CaptureStore store(
        ImageExportService(),
        [&platform](const Error &error) {
            (*platform)->showAlert({error.message(), QString(), {QStringLiteral("OK")}});
        },
        std::chrono::seconds(30), **platform);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &store, [&](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            store.setHasScreenCaptureAccess((*platform)->preflightScreenCaptureAccess());
    });

    QMenu menu;
    QAction *captureFullScreen = menu.addAction(QStringLiteral("Capture Full Screen"));
    captureFullScreen->setShortcut(QKeySequence(QStringLiteral("Ctrl+3")));
    QObject::connect(captureFullScreen, &QAction::triggered, &store, &CaptureStore::captureFullScreen);
    QObject::connect(&store, &CaptureStore::isCapturingChanged, captureFullScreen,
                     [&] { captureFullScreen->setEnabled(!store.isCapturing()); });
    menu.addSeparator();
    QAction *quit = menu.addAction(QStringLiteral("Quit Lumisnap"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, &app, &QApplication::quit);

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("camera-photo")), &app);
    tray.setToolTip(QStringLiteral("Lumisnap"));
    tray.setContextMenu(&menu);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    else
        std::fprintf(stderr, "lumisnap: no system tray is running; use the command line (lumisnap --help)\n");

    return app.exec();
}
