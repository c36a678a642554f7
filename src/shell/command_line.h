#pragma once

#include <QStringList>
#include <QTextStream>

#include "core/error.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

class Platform;
// Opens the desktop connection a command needs; called only by commands that need one.
using PlatformFactory = std::function<Expected<std::unique_ptr<Platform>>()>;

// One-shot commands for scripts: `lumisnap full`, `lumisnap window`, `lumisnap stitch`.
// Each writes its result file and returns the process's exit code; none shows the tray.
struct CommandStreams {
    QTextStream &out;
    QTextStream &err;
};

// Runs the command named by `arguments` (without the program name) and returns its exit code,
// or nothing when the arguments name no command and the program should start normally.
std::optional<int> runCommandLine(const QStringList &arguments, CommandStreams streams,
                                  const PlatformFactory &connectPlatform);

// The individual commands; `arguments` follow the command's name.
int runFullCommand(const QStringList &arguments, CommandStreams streams, Platform &platform);
int runWindowCommand(const QStringList &arguments, CommandStreams streams, Platform &platform);
int runStitchCommand(const QStringList &arguments, CommandStreams streams);

} // namespace lumisnap
