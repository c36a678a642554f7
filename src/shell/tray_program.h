#pragma once

#include "shell/command_line.h"

namespace lumisnap {

// The tray program, from the lock that keeps it once per session to the end of its event loop.
// Returns the process's exit code.
int runTrayProgram(int argc, char *argv[], StartTrayProgram start);

} // namespace lumisnap
