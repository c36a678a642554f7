#include "shell/application.h"

#include "core/output_file.h"
#include "core/platform.h"
#include "shell/command_line.h"
#include "shell/instance_bus.h"
#include "shell/session_platform.h"
#include "shell/translations.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace lumisnap {

namespace {

constexpr auto instanceStartDeadline = std::chrono::seconds(10);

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

// The tray program's module, loaded only when the tray program runs, so that the commands start
// without the widget libraries: beside the executable in a build tree, else where it is installed
// relative to the executable.
using TrayProgram = int (*)(int argc, char *argv[], int takeOver);

std::filesystem::path trayProgramModule()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path() : executable.parent_path();
    for (const char *place : {".", LUMISNAP_TRAY_MODULE_FROM_BINDIR}) {
        const std::filesystem::path module = folder / place / LUMISNAP_TRAY_MODULE;
        if (std::filesystem::exists(module, error))
            return module.lexically_normal();
    }
    return folder / LUMISNAP_TRAY_MODULE_FROM_BINDIR / LUMISNAP_TRAY_MODULE;
}

int runTrayProgram(int argc, char *argv[], StartTrayProgram start)
{
    const std::filesystem::path path = trayProgramModule();
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "lumisnap: cannot load the tray program: %s\n", ::dlerror());
        return 1;
    }
    const auto *version = static_cast<const char *>(::dlsym(module, "lumisnapTrayProgramVersion"));
    const auto run = reinterpret_cast<TrayProgram>(::dlsym(module, "lumisnapRunTrayProgram"));
    if (!version || !run || std::strcmp(version, LUMISNAP_VERSION) != 0) {
        std::fprintf(stderr, "lumisnap: %s is not the tray program of Lumisnap %s; install Lumisnap again\n",
                     path.c_str(), LUMISNAP_VERSION);
        return 1;
    }
    return run(argc, argv, start.takeOver ? 1 : 0);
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
