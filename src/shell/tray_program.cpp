#include "shell/tray_program.h"

#include "app/capture_spool.h"
#include "capture/own_window_exclusion.h"
#include "core/platform.h"
#include "shell/application_shell.h"
#include "shell/icons.h"
#include "shell/instance_bus.h"
#include "shell/memory_release.h"
#include "shell/message_box_presenter.h"
#include "shell/session_platform.h"
#include "shell/termination_signals.h"
#include "shell/translations.h"
#include "shell/tray_icon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace lumisnap {

namespace {

// The running program's shell while it runs: an exit that does not return through the event
// loop (Qt's X11 plugin exits when the display connection breaks) still keeps the captures.
ApplicationShell *exitingShell = nullptr;

void keepCapturesAtExit()
{
    if (ApplicationShell *shell = std::exchange(exitingShell, nullptr))
        shell->keepEverythingBeforeExit();
}

// A restarted program waits this long for the one it replaces to quit.
constexpr auto takeOverDeadline = std::chrono::seconds(10);
// How often a lost session bus connection is tried again.
constexpr auto busRejoinInterval = std::chrono::milliseconds(500);

// Holds the painting of the widget shown in `window` while a grab keeps it transparent.
std::function<void()> holdWidgetPainting(QWindow &window)
{
    const QPointer<QWidget> widget = QWidget::find(window.winId());
    if (!widget)
        return {};
    const bool enabled = widget->updatesEnabled();
    widget->setUpdatesEnabled(false);
    return [widget, enabled] {
        if (widget)
            widget->setUpdatesEnabled(enabled);
    };
}

// Kept whole: the tray program's start-up, step by step in the order it must happen (lock, display,
// platform, store, bus, spool, signals); each step is one or two calls.
} // namespace

int runTrayProgram(int argc, char *argv[], StartTrayProgram start)
{
    // Output to a closed terminal or pipe must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    // One instance per desktop session, whatever becomes of the session bus; a restart waits
    // for the instance it replaces to end.
    InstanceLock lock;
    if (!lock.acquire(start.takeOver ? std::chrono::milliseconds(takeOverDeadline)
                                     : std::chrono::milliseconds(0)))
        return 0;

    // Before Qt's own connection, which aborts the process when there is no display.
    chooseQtPlatform();
    auto display = connectDisplay();
    if (!display) {
        std::fprintf(stderr, "lumisnap: %s\n", qPrintable(display.error().message()));
        return 1;
    }

    QApplication app(argc, argv);
    installTranslations(app);
    const std::unique_ptr<Platform> platform = adaptToSession(std::move(*display));
    app.setApplicationName(QStringLiteral("Lumisnap"));
    app.setApplicationVersion(QStringLiteral(LUMISNAP_VERSION));
    app.setDesktopFileName(QStringLiteral("io.lumisnap.Lumisnap"));
    app.setWindowIcon(applicationIcon());
    app.setQuitOnLastWindowClosed(false);
    setPaintingHold(&holdWidgetPainting);

    MessageBoxPresenter alerts;
    ApplicationShell::Options options;
    options.quit = [] {
        QCoreApplication::quit();
    };
    options.spoolFolder = CaptureSpool::defaultFolder();
    ApplicationShell shell(*platform, alerts, std::move(options));

    // One instance per session: the first to own the name on the session bus.
    InstanceService service(QDBusConnection::sessionBus(),
                            [&shell](InstanceCommand command, InstanceService::Reply reply) {
                                shell.runCommand(command, std::move(reply));
                            });
    switch (service.claim(start.takeOver ? std::optional<std::chrono::milliseconds>(takeOverDeadline)
                                         : std::nullopt)) {
    case InstanceService::Claim::owned:
        break;
    case InstanceService::Claim::anotherRunning:
        return 0;
    case InstanceService::Claim::failed:
        std::fprintf(stderr, "lumisnap: no session bus; `lumisnap area` and the other commands cannot reach "
                             "this instance\n");
        break;
    }

    // A session bus that is restarted is joined again.
    service.stayOnTheBus(
        [] {
            static int attempt = 0;
            const QString name = QStringLiteral("lumisnap-instance-%1").arg(++attempt);
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            if (!bus.isConnected())
                QDBusConnection::disconnectFromBus(name);
            return bus;
        },
        busRejoinInterval);
    // Only the session's instance may touch what the spool holds; its captures come back once
    // the event loop runs, so that an alert about them does not hold up the bus.
    QTimer::singleShot(0, &shell, [&shell] { shell.restoreKeptCaptures(); });
    exitingShell = &shell;
    static const bool exitHandlerInstalled = std::atexit(keepCapturesAtExit) == 0;
    Q_UNUSED(exitHandlerInstalled);

    TerminationSignals signals([&shell](int) { shell.stopFromOutside(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &shell,
                     [&shell](QSessionManager &) { shell.saveForSessionEnd(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &shell,
                     [&shell](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             shell.refreshScreenCaptureAccess();
                     });

    TrayIcon trayIcon(shell.menu());
    Platform &desktop = *platform;
    MemoryRelease memoryRelease(shell.store(), [&desktop] {
        desktop.releaseIdleMemory();
        MemoryRelease::trimHeap();
    });
    const int exitCode = app.exec();
    exitingShell = nullptr;
    // Gives up the name before the program ends; answers already queued on the bus go out first.
    service.release();
    return exitCode;
}

} // namespace lumisnap
