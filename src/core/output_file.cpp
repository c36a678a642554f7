#include "core/output_file.h"

#include "core/image_operations.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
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

// Where a write to `path` lands: every symbolic link on the way followed, the last name
// possibly still to be created. In a folder that everyone may write to and only owners may
// delete from (sticky, like /tmp), a link is followed only where the kernel's protected_symlinks
// rule would follow it: when it belongs to the folder's owner or to us. Resolving links here
// rather than in open() would otherwise let another user's link redirect our write.
Expected<QByteArray> resolveLinks(const QByteArray &path)
{
    QByteArray resolved = path.startsWith('/') ? QByteArray("/") : QByteArray();
    QList<QByteArray> rest = path.split('/');
    const auto join = [](const QByteArray &folder, const QByteArray &name) -> QByteArray {
        if (folder.isEmpty())
            return name;
        if (folder.endsWith('/'))
            return folder + name;
        return folder + '/' + name;
    };
    for (int hops = 0; !rest.isEmpty();) {
        const QByteArray name = rest.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        const QByteArray candidate = join(resolved, name);
        struct stat link {};
        if (::lstat(candidate.constData(), &link) != 0) {
            if (errno != ENOENT)
                return systemError(errno);
            // Not there (yet): the rest is taken as it stands; creating it says what is missing.
            resolved = candidate;
            for (const QByteArray &more : rest)
                resolved = join(resolved, more);
            return resolved;
        }
        if (!S_ISLNK(link.st_mode)) {
            resolved = candidate;
            continue;
        }
        if (++hops > 40)
            return systemError(ELOOP);
        const QByteArray folderPath = resolved.isEmpty() ? QByteArray(".") : resolved;
        struct stat folder {};
        if (::stat(folderPath.constData(), &folder) != 0)
            return systemError(errno);
        const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
        if (shared && link.st_uid != folder.st_uid && link.st_uid != ::geteuid())
            return Error::system(
                QCoreApplication::translate(
                    "lumisnap::OutputFile",
                    "%1 is a symbolic link of another user in %2, a folder that everyone may write "
                    "to; it is not followed")
                    .arg(QFile::decodeName(candidate), QFile::decodeName(folderPath)));
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(candidate.constData(), buffer, sizeof buffer);
        if (length < 0)
            return systemError(errno);
        const QByteArray target(buffer, length);
        if (target.startsWith('/'))
            resolved = "/";
        rest = target.split('/') + rest;
    }
    return resolved.isEmpty() ? QByteArray(".") : resolved;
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

constexpr char partialPrefix[] = ".lumisnap-";
constexpr char partialSuffix[] = ".partial";

bool isPartialName(const QByteArray &name)
{
    return name.startsWith(partialPrefix) && name.endsWith(partialSuffix);
}

// A file being written: a hidden name in the target's folder, of a fixed length whatever the
// target's, locked while it is written so that removeAbandonedPartialFiles leaves it alone.
struct PartialFile {
    QByteArray path;
    int fd = -1;

    PartialFile() = default;
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;
    ~PartialFile() { discard(); }

    static Expected<std::unique_ptr<PartialFile>> create(const QByteArray &folder, unsigned mode)
    {
        auto file = std::make_unique<PartialFile>();
        for (int attempt = 0;; ++attempt) {
            const QByteArray name = partialPrefix +
                                    QByteArray::number(QRandomGenerator::global()->generate64() >> 8, 36) +
                                    partialSuffix;
            file->path = folder + name;
            file->fd = ::open(file->path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (file->fd < 0) {
                if (errno != EEXIST || attempt == 100)
                    return systemError(errno);
                continue;
            }
            // A clean-up may have taken the new name for an abandoned one between the two steps:
            // keep the file only when it is locked and still under its name.
            struct stat opened {};
            struct stat named {};
            if (::flock(file->fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(file->fd, &opened) == 0 &&
                ::lstat(file->path.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
                opened.st_dev == named.st_dev)
                return file;
            ::close(std::exchange(file->fd, -1));
        }
    }

    // Writes `data` and makes it durable; 0 or the errno of the failure.
    int writeAndSync(const QByteArray &data)
    {
        const int error = writeAll(fd, data);
        if (error != 0)
            return error;
        return ::fdatasync(fd) == 0 ? 0 : errno;
    }

    // Removes the name (the file is complete under its final name, or given up); closing last
    // keeps the lock until no clean-up can find the name any more.
    void discard()
    {
        if (fd < 0)
            return;
        ::unlink(path.constData());
        ::close(std::exchange(fd, -1));
    }
};

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash >= 0 ? path.left(slash + 1) : QByteArray();
}

// Makes a new name in `folder` durable.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Replaces (or creates) the regular file at `path` through a partial file in the same folder.
// `existing` describes the file being replaced, if there is one.
Expected<void> replaceAtomically(const QByteArray &path, const QByteArray &data, const struct stat *existing,
                                 unsigned newFileMode, NameDurability name)
{
    // A new file gets the usual mode less the umask; a replaced one its old mode below.
    auto partial = PartialFile::create(folderOf(path), existing ? 0600 : newFileMode);
    if (!partial)
        return partial.error();
    PartialFile &file = **partial;
    if (existing) {
        if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
            ::fchown(file.fd, existing->st_uid, existing->st_gid) != 0) {
            // Only root may hand a file to someone else; the new file stays ours.
        }
        ::fchmod(file.fd, existing->st_mode & 07777);
    }
    int error = file.writeAndSync(data);
    if (error == 0 && ::rename(file.path.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0)
        return systemError(error);
    ::close(std::exchange(file.fd, -1)); // renamed: nothing left to remove
    if (name == NameDurability::durable)
        syncFolder(folderOf(path));
    return {};
}

} // namespace

namespace {
std::atomic<bool> standardOutputClosed{false};
} // namespace

void reserveClosedStandardStreams()
{
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number: this one.
        const int placeholder = ::open("/dev/null", O_RDWR);
        if (placeholder != stream && placeholder >= 0)
            ::close(placeholder);
        if (stream == STDOUT_FILENO)
            standardOutputClosed = true;
    }
}

Expected<void> writeOutputFile(const QString &path, const QByteArray &data, unsigned newFileMode,
                               NameDurability name)
{
    if (path == QLatin1String("-")) {
        if (standardOutputClosed)
            return Error::system(
                QCoreApplication::translate("lumisnap::OutputFile", "standard output is closed"));
        if (const int error = writeAll(STDOUT_FILENO, data))
            return systemError(error);
        return {};
    }
    if (path.isEmpty())
        return systemError(ENOENT);
    const Expected<QByteArray> target = resolveLinks(QFile::encodeName(path));
    if (!target)
        return target.error();
    struct stat info {};
    if (::stat(target->constData(), &info) != 0) {
        if (errno != ENOENT)
            return systemError(errno);
        return replaceAtomically(*target, data, nullptr, newFileMode, name);
    }
    if (S_ISDIR(info.st_mode))
        return systemError(EISDIR);
    if (S_ISSOCK(info.st_mode))
        return Error::system(
            QCoreApplication::translate("lumisnap::OutputFile", "Cannot write into a socket"));
    if (!S_ISREG(info.st_mode))
        return writeInPlace(*target, data);
    // Replacing a file we may not write would go around its permissions.
    if (::faccessat(AT_FDCWD, target->constData(), W_OK, AT_EACCESS) != 0)
        return systemError(errno);
    return replaceAtomically(*target, data, &info, newFileMode, name);
}

Expected<bool> writeNewFile(const QString &path, const QByteArray &data)
{
    const QByteArray native = QFile::encodeName(path);
    auto partial = PartialFile::create(folderOf(native), 0666);
    if (!partial)
        return partial.error();
    PartialFile &file = **partial;
    if (const int error = file.writeAndSync(data))
        return systemError(error);
    // Linking never replaces: the name is taken, or it now names the complete file.
    if (::linkat(AT_FDCWD, file.path.constData(), AT_FDCWD, native.constData(), 0) != 0) {
        int error = errno;
        // Filesystems without hard links (FAT, some network ones) still rename without replacing.
        if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
            error = ::renameat2(AT_FDCWD, file.path.constData(), AT_FDCWD, native.constData(),
                                RENAME_NOREPLACE) == 0
                        ? 0
                        : errno;
            if (error == 0)
                ::close(std::exchange(file.fd, -1)); // renamed: nothing left to remove
        }
        if (error == EEXIST)
            return false;
        if (error != 0)
            return systemError(error);
    }
    file.discard();
    syncFolder(folderOf(native));
    return true;
}

int removeAbandonedPartialFiles(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    DIR *listing = ::opendir(native.constData());
    if (!listing)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!isPartialName(name))
            continue;
        const int fd =
            ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A write still under way holds the lock; a name that has changed hands is not ours to take.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(listing), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev &&
            ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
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
    return Error::system(
        QCoreApplication::translate("lumisnap::OutputFile",
                                    "Unknown image format “.%1”; the name must end in one of: %2")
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
        return Error::system(
            QCoreApplication::translate("lumisnap::OutputFile", "Cannot write the image as %1: %2")
                .arg(QString::fromLatin1(format).toUpper(), writer.errorString()));
    return bytes;
}

} // namespace lumisnap
