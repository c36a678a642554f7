#include "menu/command_line.h"

namespace lumisnap {

// Placeholder until the capture service lands: the commands exist but report that they cannot
// capture yet.
int runFullCommand(const QStringList &, CommandStreams streams, Platform &)
{
    streams.err << "lumisnap full: screen capture is not available in this build\n";
    return 3;
}

int runWindowCommand(const QStringList &, CommandStreams streams, Platform &)
{
    streams.err << "lumisnap window: window capture is not available in this build\n";
    return 3;
}

} // namespace lumisnap
