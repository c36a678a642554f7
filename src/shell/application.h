#pragma once

namespace lumisnap {

// Runs the program for the process's arguments: a one-shot command, or the tray program with its
// one store. Returns the process's exit code.
int runApplication(int argc, char *argv[]);

} // namespace lumisnap
