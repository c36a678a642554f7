#pragma once

#include <QStringList>
#include <QTextStream>

#include "core/error.h"
#include "shell/instance_bus.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace lumisnap {

class Platform;
// Opens the desktop connection a command needs; called only by commands that need one.
using PlatformFactory = std::function<Expected<std::unique_ptr<Platform>>()>;

struct CommandStreams {
    QTextStream &out;
    QTextStream &err;
};

// How the command line reaches what it drives.
struct CommandLineServices {
    // For the one-shot captures.
    PlatformFactory connectPlatform;
    // Runs a menu command in the running instance (starting one when none runs) and returns the
    // process's exit code.
    std::function<int(InstanceCommand, CommandStreams)> sendToInstance;
};

// The tray program should start: `lumisnap` without a command.
struct StartTrayProgram {
    // Started by a restart: wait for the running instance to end, then take its place.
    bool takeOver = false;
};

// Either the exit code of a command that has run, or the tray program to start.
using CommandLineOutcome = std::variant<int, StartTrayProgram>;

// `arguments` without the program's name:
//   (none)                         the tray program
//   area|window|full|scrolling|tray|settings|quit
//                                  the menu's command, in the running instance
//   full -o FILE                   one-shot: the screen under the pointer into FILE
//   window --id NUMBER -o FILE     one-shot: one window into FILE
//   stitch FRAME... -o FILE        one-shot: frames of a scrolled page into one image
//   --help, --version
CommandLineOutcome runCommandLine(const QStringList &arguments, CommandStreams streams,
                                  const CommandLineServices &services);

// The one-shot commands; `arguments` follow the command's name. Each writes its result file and
// returns the process's exit code; none shows the tray.
int runFullCommand(const QStringList &arguments, CommandStreams streams, Platform &platform);
int runWindowCommand(const QStringList &arguments, CommandStreams streams, Platform &platform);
int runStitchCommand(const QStringList &arguments, CommandStreams streams);

} // namespace lumisnap
