#include "shell/command_line.h"

#include "core/platform.h"

namespace lumisnap {

namespace {

void printUsage(QTextStream &out)
{
    out << "Usage:\n"
           "  lumisnap                                   start in the tray\n"
           "  lumisnap full -o FILE.png                  capture the screen under the pointer\n"
           "  lumisnap window --id NUMBER -o FILE.png    capture one window (decimal or 0x-hex id)\n"
           "  lumisnap stitch FRAME.png... -o OUT.png    stitch scrolled frames into one image\n";
}

} // namespace

std::optional<int> runCommandLine(const QStringList &arguments, CommandStreams streams,
                                  const PlatformFactory &connectPlatform)
{
    if (arguments.isEmpty())
        return std::nullopt;
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);

    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        printUsage(streams.out);
        return 0;
    }
    if (command == QLatin1String("stitch"))
        return runStitchCommand(rest, streams);
    if (command == QLatin1String("full") || command == QLatin1String("window")) {
        auto platform = connectPlatform();
        if (!platform) {
            streams.err << platform.error().message() << '\n';
            return 1;
        }
        return command == QLatin1String("full") ? runFullCommand(rest, streams, **platform)
                                                : runWindowCommand(rest, streams, **platform);
    }
    streams.err << "Unknown command: " << command << '\n';
    printUsage(streams.err);
    return 2;
}

} // namespace lumisnap
