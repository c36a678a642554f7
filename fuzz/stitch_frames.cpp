// The image decoding that `lumisnap stitch` does: any file given as its frames (twice, so the
// second is appended to the first), read by its header and then decoded, written to /dev/null.

#include "fuzz_support.h"
#include "shell/command_line.h"

#include <QTextStream>

#include <sys/mman.h>
#include <unistd.h>

using namespace lumisnap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzzing::ensureApplication();
    const int fd = memfd_create("frame", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written <= 0)
            break;
        done += size_t(written);
    }
    const QString frame = QStringLiteral("/proc/self/fd/%1").arg(fd);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    runStitchCommand({frame, frame, QStringLiteral("-o"), QStringLiteral("/dev/null")},
                     {outStream, errStream});
    ::close(fd);
    return 0;
}
