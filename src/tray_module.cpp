// The tray program as a module of its own, which the `lumisnap` executable loads only when the
// tray program runs: the commands then start without the widget libraries.

#include "shell/tray_program.h"

extern "C" {

__attribute__((visibility("default"))) extern const char lumisnapTrayProgramVersion[];
const char lumisnapTrayProgramVersion[] = LUMISNAP_VERSION;

__attribute__((visibility("default"))) int lumisnapRunTrayProgram(int argc, char *argv[], int takeOver)
{
    return lumisnap::runTrayProgram(argc, argv, lumisnap::StartTrayProgram{takeOver != 0});
}
}
