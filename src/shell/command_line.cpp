#include "shell/command_line.h"

#include "core/platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace lumisnap {

namespace {

constexpr int usageError = 2;

const char *const usage = QT_TRANSLATE_NOOP(
    "lumisnap::CommandLine",
    "Usage: lumisnap [COMMAND] [OPTIONS]\n"
    "\n"
    "Without a command, Lumisnap starts in the tray (once per session; a second start changes\n"
    "nothing). These commands run in that running instance, starting it when none runs:\n"
    "  area                   capture an area\n"
    "  window                 capture a window\n"
    "  full                   capture the screen under the pointer\n"
    "  scrolling              capture a scrolling area\n"
    "  tray                   open the recent captures\n"
    "  settings               open the settings\n"
    "  quit                   quit, saving every unsaved capture first\n"
    "\n"
    "One-shot commands for scripts (no tray, no running instance needed):\n"
    "  full -o FILE.png                 the screen under the pointer into FILE.png\n"
    "  window --id NUMBER -o FILE.png   one window (decimal or 0x-hex id) into FILE.png\n"
    "  stitch FRAME.png... -o OUT.png   frames of a scrolled page joined into one image\n"
    "\n"
    "Options:\n"
    "  -h, --help             show this help\n"
    "  -v, --version          show the version\n");

QString usageText()
{
    return QCoreApplication::translate("lumisnap::CommandLine", usage);
}

bool asksForHelp(const QStringList &arguments)
{
    return arguments.contains(QLatin1String("-h")) || arguments.contains(QLatin1String("--help"));
}

int usageFailure(CommandStreams streams, const QString &message)
{
    streams.err << "lumisnap: " << message << "\n\n" << usageText();
    return usageError;
}

int withPlatform(CommandStreams streams, const PlatformFactory &connect,
                 const std::function<int(Platform &)> &command)
{
    auto platform = connect();
    if (!platform) {
        streams.err << "lumisnap: " << platform.error().message() << '\n';
        return 1;
    }
    return command(**platform);
}

} // namespace

CommandLineOutcome runCommandLine(const QStringList &arguments, CommandStreams streams,
                                  const CommandLineServices &services)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    QCommandLineOption takeOver(QStringLiteral("take-over"));
    takeOver.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, takeOver});
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    // Everything after the command belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(QStringList{QStringLiteral("lumisnap")} + arguments))
        return usageFailure(streams, parser.errorText());
    if (parser.isSet(help)) {
        streams.out << usageText();
        return 0;
    }
    if (parser.isSet(version)) {
        streams.out << "lumisnap " << LUMISNAP_VERSION << '\n';
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return StartTrayProgram{parser.isSet(takeOver)};
    if (parser.isSet(takeOver))
        return usageFailure(streams, QCoreApplication::translate("lumisnap::CommandLine",
                                                                 "--take-over goes without a command"));

    const QString &name = positional.first();
    const QStringList rest = positional.mid(1);
    if (name == QLatin1String("help") || asksForHelp(rest)) {
        streams.out << usageText();
        return 0;
    }
    if (name == QLatin1String("stitch"))
        return runStitchCommand(rest, streams);
    // `full` and `window` with options are the one-shot captures.
    if (name == QLatin1String("full") && !rest.isEmpty())
        return withPlatform(streams, services.connectPlatform,
                            [&](Platform &platform) { return runFullCommand(rest, streams, platform); });
    if (name == QLatin1String("window") && !rest.isEmpty())
        return withPlatform(streams, services.connectPlatform,
                            [&](Platform &platform) { return runWindowCommand(rest, streams, platform); });

    const std::optional<InstanceCommand> command = commandFromCommandLineName(name);
    if (!command)
        return usageFailure(
            streams,
            QCoreApplication::translate("lumisnap::CommandLine", "unknown command \"%1\"").arg(name));
    if (!rest.isEmpty())
        return usageFailure(
            streams,
            QCoreApplication::translate("lumisnap::CommandLine", "\"%1\" takes no arguments").arg(name));
    return services.sendToInstance(*command, streams);
}

} // namespace lumisnap
