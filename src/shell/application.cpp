#include "shell/application.h"

#include "app/capture_store.h"
#include "platform/x11/x11_platform.h"
#include "shell/command_line.h"
#include "shell/message_box_presenter.h"
#include "shell/termination_signals.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace lumisnap {


namespace {

// The desktop's camera icon, or a drawn one where the icon theme has none.
QIcon trayIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("camera-photo"));
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentBlue());
    painter.drawRoundedRect(QRectF(4, 16, 56, 40), 8, 8);
    painter.drawRect(QRectF(20, 10, 24, 8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(32, 36), 13, 13);
    painter.setBrush(accentBlue());
    painter.drawEllipse(QPointF(32, 36), 8, 8);
    return QIcon(pixmap);
}

} // namespace

int runApplication(int argc, char *argv[])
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
    MessageBoxPresenter alerts;
    CaptureStore store(ImageExportService(), alerts, std::chrono::seconds(30), **platform);
    store.setQuitHandler([] { QCoreApplication::quit(); });

    // A stop from outside cannot be refused: every capture is written before the program ends,
    // and what could not be written is reported.
    const auto saveAndQuit = [&store] {
        for (const QString &failure : store.saveEverythingForForcedQuit())
            std::fprintf(stderr, "lumisnap: %s\n", qPrintable(failure));
        QCoreApplication::quit();
    };
    TerminationSignals signals([&](int) { saveAndQuit(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &store, [&](QSessionManager &) { saveAndQuit(); });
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
    QObject::connect(quit, &QAction::triggered, &store, [&store] {
        if (store.prepareForTermination())
            QCoreApplication::quit();
    });

    QSystemTrayIcon tray(trayIcon(), &app);
    tray.setToolTip(QStringLiteral("Lumisnap"));
    tray.setContextMenu(&menu);
    // At session start the tray host may come up after us: keep looking for one, and say once
    // that there is none if it has not appeared after a while.
    QTimer trayWait;
    int trayChecks = 0;
    constexpr int checksBeforeWarning = 40; // 10 s at 250 ms
    QObject::connect(&trayWait, &QTimer::timeout, &app, [&] {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            trayWait.stop();
            tray.show();
        } else if (++trayChecks == checksBeforeWarning) {
            std::fprintf(stderr, "lumisnap: no system tray is running; use the command line (lumisnap --help)\n");
        }
    });
    trayWait.start(250);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayWait.stop();
        tray.show();
    }

    return app.exec();
}

} // namespace lumisnap
