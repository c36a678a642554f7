#include "shell/application.h"

#include "core/platform.h"
#include "shell/application_shell.h"
#include "shell/command_line.h"
#include "shell/icons.h"
#include "shell/instance_bus.h"
#include "shell/memory_release.h"
#include "shell/message_box_presenter.h"
#include "shell/session_platform.h"
#include "shell/termination_signals.h"
#include "shell/tray_icon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QSessionManager>
#include <QThread>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace lumisnap {

namespace {

constexpr auto instanceStartDeadline = std::chrono::seconds(10);
// A restarted program waits this long for the one it replaces to quit.
constexpr auto takeOverDeadline = std::chrono::seconds(10);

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
        streams.err << "lumisnap: cannot reach the running Lumisnap: no session bus ("
                    << bus.lastError().message() << ")\n";
        return 1;
    }
    if (!instanceIsRunning(bus)) {
        if (command == InstanceCommand::quit)
            return 0; // nothing runs, so nothing to quit
        const pid_t started = startInstanceProcess();
        if (!started) {
            streams.err << "lumisnap: could not start Lumisnap\n";
            return 1;
        }
        // Until it serves the bus, or it has ended (it said why), or it takes too long.
        const QDeadlineTimer deadline(instanceStartDeadline);
        bool ended = false;
        while (!instanceIsRunning(bus) && !deadline.hasExpired()) {
            if (ended && !instanceIsRunning(bus))
                break; // ended without serving, and nobody else does (one last look after it ended)
            ended = ::waitpid(started, nullptr, WNOHANG) == started;
            QThread::msleep(20);
        }
        if (!instanceIsRunning(bus)) {
            streams.err << "lumisnap: Lumisnap did not start, so it cannot " << commandLineName(command)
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
    streams.err << "lumisnap: could not reach the running Lumisnap: " << delivery.message << '\n';
    return 1;
}

int runTrayProgram(int argc, char *argv[], StartTrayProgram start)
{
    // Output to a closed terminal or pipe must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Before Qt's own connection, which aborts the process when there is no display.
    chooseQtPlatform();
    auto display = connectDisplay();
    if (!display) {
        std::fprintf(stderr, "lumisnap: %s\n", qPrintable(display.error().message()));
        return 1;
    }

    QApplication app(argc, argv);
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

    TerminationSignals signals([&shell](int) { shell.stopFromOutside(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &shell,
                     [&shell](QSessionManager &) { shell.saveForSessionEnd(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &shell,
                     [&shell](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             shell.refreshScreenCaptureAccess();
                     });

    TrayIcon trayIcon(shell.menu());
    MemoryRelease memoryRelease(shell.store());
    const int exitCode = app.exec();
    // Gives up the name before the program ends; answers already queued on the bus go out first.
    service.release();
    return exitCode;
}

} // namespace

int runApplication(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    CommandLineOutcome outcome = 0;
    {
        QCoreApplication commandApp(argc, argv);
        commandApp.setApplicationName(QStringLiteral("Lumisnap"));
        QTextStream out(stdout);
        QTextStream err(stderr);
        outcome = runCommandLine(arguments, {out, err}, {&connectSessionPlatform, &sendToInstance});
    }
    if (const int *exitCode = std::get_if<int>(&outcome))
        return *exitCode;
    return runTrayProgram(argc, argv, std::get<StartTrayProgram>(outcome));
}

} // namespace lumisnap
