#include "shell/application.h"

#include "app/capture_spool.h"
#include "core/output_file.h"
#include "core/platform.h"
#include "shell/application_shell.h"
#include "shell/command_line.h"
#include "shell/icons.h"
#include "shell/instance_bus.h"
#include "shell/memory_release.h"
#include "shell/message_box_presenter.h"
#include "shell/session_platform.h"
#include "shell/termination_signals.h"
#include "shell/translations.h"
#include "shell/tray_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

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

constexpr auto instanceStartDeadline = std::chrono::seconds(10);
// A restarted program waits this long for the one it replaces to quit.
constexpr auto takeOverDeadline = std::chrono::seconds(10);
// How often a lost session bus connection is tried again.
constexpr auto busRejoinInterval = std::chrono::milliseconds(500);

// Starts the tray program in a session of its own, so that it outlives the terminal of the
// command that started it. Its output goes where ours goes. Returns its process id, 0 on failure.
pid_t startInstanceProcess()
{
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : 0;
}

int sendToInstance(InstanceCommand command, CommandStreams streams)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        streams.err << "lumisnap: "
                    << QCoreApplication::translate("lumisnap::CommandLine",
                                                   "cannot reach the running Lumisnap: no session bus (%1)")
                           .arg(bus.lastError().message())
                    << '\n';
        return 1;
    }
    if (!instanceIsRunning(bus)) {
        // An instance that holds the lock but is not on the bus: starting, or joining a session
        // bus that was restarted. Another would only be a second one.
        const bool running = InstanceLock::isHeld();
        if (command == InstanceCommand::quit && !running)
            return 0; // nothing runs, so nothing to quit
        pid_t started = 0;
        if (!running && !(started = startInstanceProcess())) {
            streams.err << "lumisnap: "
                        << QCoreApplication::translate("lumisnap::CommandLine", "could not start Lumisnap")
                        << '\n';
            return 1;
        }
        // Until it serves the bus, or the one started has ended (it said why), or it takes too long.
        const QDeadlineTimer deadline(instanceStartDeadline);
        bool ended = false;
        while (!instanceIsRunning(bus) && !deadline.hasExpired()) {
            if (ended && !instanceIsRunning(bus))
                break; // ended without serving, and nobody else does (one last look after it ended)
            ended = started && ::waitpid(started, nullptr, WNOHANG) == started;
            QThread::msleep(20);
        }
        if (!instanceIsRunning(bus)) {
            if (running)
                streams.err << "lumisnap: "
                            << QCoreApplication::translate(
                                   "lumisnap::CommandLine",
                                   "the running Lumisnap does not answer on the session bus, so it cannot %1")
                                   .arg(commandLineName(command))
                            << '\n';
            else
                streams.err << "lumisnap: "
                            << QCoreApplication::translate("lumisnap::CommandLine",
                                                           "Lumisnap did not start, so it cannot %1")
                                   .arg(commandLineName(command))
                            << '\n';
            return 1;
        }
    }
    const CommandDelivery delivery = sendInstanceCommand(bus, command);
    switch (delivery.result) {
    case CommandDelivery::taken:
        return 0;
    case CommandDelivery::refused:
        streams.err << "lumisnap: " << delivery.message << '\n';
        return 1;
    case CommandDelivery::unreachable:
        break;
    }
    streams.err << "lumisnap: "
                << QCoreApplication::translate("lumisnap::CommandLine",
                                               "could not reach the running Lumisnap: %1")
                       .arg(delivery.message)
                << '\n';
    return 1;
}

// Kept whole: the tray program's start-up, step by step in the order it must happen (lock, display,
// platform, store, bus, spool, signals); each step is one or two calls.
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

} // namespace

int runApplication(int argc, char *argv[])
{
    // Before anything opens a file that could take the number of a closed standard stream.
    reserveClosedStandardStreams();
    prepareTypesForTheBus();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    CommandLineOutcome outcome = 0;
    {
        QCoreApplication commandApp(argc, argv);
        commandApp.setApplicationName(QStringLiteral("Lumisnap"));
        installTranslations(commandApp);
        QTextStream out(stdout);
        QTextStream err(stderr);
        outcome = runCommandLine(arguments, {out, err}, {&connectSessionPlatform, &sendToInstance});
    }
    if (const int *exitCode = std::get_if<int>(&outcome))
        return *exitCode;
    return runTrayProgram(argc, argv, std::get<StartTrayProgram>(outcome));
}

} // namespace lumisnap
