#include "menu/command_line.h"

namespace lumisnap {

// Placeholder until the stitcher lands.
int runStitchCommand(const QStringList &, CommandStreams streams)
{
    streams.err << "lumisnap stitch: stitching is not available in this build\n";
    return 3;
}

} // namespace lumisnap
