#include "core/output_file.h"

#include "core/image_operations.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumisnap {

namespace {

Error systemError(int error)
{
    return Error::system(QString::fromStdString(std::generic_category().message(error)));
}

// Writes all of `data` to `fd`; 0 or the errno of the failure.
int writeAll(int fd, const QByteArray &data)
{
    const char *bytes = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        left -= written;
    }
    return 0;
}

// The file a chain of symbolic links ends at, which need not exist (a link may point to a name
// still to be created). `path` itself when it is no link.
std::optional<QByteArray> followLinks(QByteArray path, int &error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            if (errno == ENOENT)
                return path;
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
        if (length < 0) {
            error = errno;
            return std::nullopt;
        }
        QByteArray target(buffer, length);
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            if (slash >= 0)
                target.prepend(path.left(slash + 1));
        }
        path = target;
    }
    error = ELOOP;
    return std::nullopt;
}

// Writes `data` into the existing device or pipe at `path`.
Expected<void> writeInPlace(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemError(errno);
    int error = writeAll(fd, data);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        return systemError(error);
    return {};
}

// Replaces (or creates) the regular file at `path` through a side file in the same folder.
// `existing` describes the file being replaced, if there is one.
Expected<void> replaceAtomically(const QByteArray &path, const QByteArray &data, const struct stat *existing,
                                 unsigned newFileMode)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? path.left(slash + 1) : QByteArray();
    const QByteArray name = path.mid(slash + 1);
    QByteArray side;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        side = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // A new file gets the usual mode less the umask; a replaced one its old mode below.
        fd = ::open(side.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : newFileMode);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return systemError(errno);
    }
    if (existing) {
        if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
            ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            // Only root may hand a file to someone else; the new file stays ours.
        }
        ::fchmod(fd, existing->st_mode & 07777);
    }
    int error = writeAll(fd, data);
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(side.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(side.constData());
        return systemError(error);
    }
    return {};
}

} // namespace

Expected<void> writeOutputFile(const QString &path, const QByteArray &data, unsigned newFileMode)
{
    if (path == QLatin1String("-")) {
        if (const int error = writeAll(STDOUT_FILENO, data))
            return systemError(error);
        return {};
    }
    if (path.isEmpty())
        return systemError(ENOENT);
    int error = 0;
    const std::optional<QByteArray> target = followLinks(QFile::encodeName(path), error);
    if (!target)
        return systemError(error);
    struct stat info {};
    if (::stat(target->constData(), &info) != 0) {
        if (errno != ENOENT)
            return systemError(errno);
        return replaceAtomically(*target, data, nullptr, newFileMode);
    }
    if (S_ISDIR(info.st_mode))
        return systemError(EISDIR);
    if (S_ISSOCK(info.st_mode))
        return Error::system(QStringLiteral("Cannot write into a socket"));
    if (!S_ISREG(info.st_mode))
        return writeInPlace(*target, data);
    // Replacing a file we may not write would go around its permissions.
    if (::faccessat(AT_FDCWD, target->constData(), W_OK, AT_EACCESS) != 0)
        return systemError(errno);
    return replaceAtomically(*target, data, &info, newFileMode);
}

Expected<bool> writeNewFile(const QString &path, const QByteArray &data)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        return systemError(errno);
    }
    int error = writeAll(fd, data);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        return systemError(error);
    }
    return true;
}

bool isStandardOutput(const QString &path)
{
    if (path == QLatin1String("-"))
        return true;
    struct stat output {};
    struct stat named {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

bool isSameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

Expected<QByteArray> imageFormatForPath(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    if (suffix.isEmpty() || suffix == "png")
        return QByteArray("png");
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    if (formats.contains(suffix))
        return suffix;
    QStringList names;
    for (const QByteArray &format : formats)
        names << QStringLiteral(".") + QString::fromLatin1(format);
    return Error::system(QStringLiteral("Unknown image format “.%1”; the name must end in one of: %2")
                             .arg(QString::fromUtf8(suffix), names.join(QStringLiteral(", "))));
}

Expected<QByteArray> encodeImage(const QImage &image, const QByteArray &format)
{
    if (format == "png")
        return pngData(image);
    if (image.isNull())
        return pngData(image); // the same failure for every format
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return Error::system(QStringLiteral("Cannot write the image as %1: %2")
                                 .arg(QString::fromLatin1(format).toUpper(), writer.errorString()));
    return bytes;
}

} // namespace lumisnap
