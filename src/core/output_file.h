#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumisnap {

// Every file the program writes goes through here. Failures carry the system's own text
// ("No space left on device", "Permission denied").

// Writes `data` to `path`, whatever `path` names:
// - "-": standard output;
// - a new name or an existing regular file: replaced completely or not at all (the bytes go to a
//   hidden partial file in the same folder, synced, then renamed into place); an existing file
//   keeps its permissions, and one we may not write is refused; a symbolic link stays and the
//   file it points to is replaced, except another user's link in a folder that everyone may
//   write to (/tmp), which is refused as the kernel refuses to follow it;
// - an existing character or block device or named pipe: opened and written in place, never
//   replaced (as `cp` and shells do), so a pipe's reader gets the bytes and /dev/full says so;
// - a socket or a folder: refused.
// A new file gets `newFileMode` less the umask.
//
// A regular file is always complete under its name: its bytes are on disk before it is renamed
// into place. `durable` also waits until the new name itself is on disk, which costs a second
// wait for the disk; without it the name follows with the system's next writeback (seconds
// later on ext4), so a crash just after may leave the old file or none, never a partial one.
enum class NameDurability { durable, eventual };
Expected<void> writeOutputFile(const QString &path, const QByteArray &data, unsigned newFileMode = 0666,
                               NameDurability name = NameDurability::durable);

// Creates `path`, which must not exist, with `data`; the result is false when the name is taken.
// The bytes go to a hidden partial file in the same folder, synced, which is then linked to
// `path` without replacing anything: `path` is complete or absent, even after a crash.
Expected<bool> writeNewFile(const QString &path, const QByteArray &data);

// Removes the hidden partial files in `folder` whose writers ended before they finished (a
// crash, a kill); those still being written are kept. Returns how many it removed.
int removeAbandonedPartialFiles(const QString &folder);

// For the start of main: standard input, output or error that the program was started without
// are given /dev/null, so that no file opened later takes their number (and output meant for
// the terminal lands there). Writing to "-" then fails with "standard output is closed".
void reserveClosedStandardStreams();

// Whether writing to `path` writes to this process's standard output ("-", /dev/stdout, or the
// very file or pipe that standard output is), where messages must not go as well.
bool isStandardOutput(const QString &path);

// Whether the two paths name the same existing file, however each names it.
bool isSameFile(const QString &a, const QString &b);

// The image format for a file name, by its suffix (case-insensitive): "png" without a suffix and
// for .png, else any format Qt can write under that suffix (jpg, webp, bmp, ...). An unknown
// suffix fails with a message that lists the supported ones.
Expected<QByteArray> imageFormatForPath(const QString &path);

// `image` encoded in `format` (a name from imageFormatForPath): PNG with the program's own
// encoder, the others with Qt's image writers.
Expected<QByteArray> encodeImage(const QImage &image, const QByteArray &format);

} // namespace lumisnap
