#include "core/output_file.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

using namespace lumisnap;

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// More than a pipe holds at once, and more than the small filesystem below.
QByteArray payload()
{
    QByteArray bytes(96 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename T> QString failure(const Expected<T> &result)
{
    return result ? QString() : result.error().message();
}

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

mode_t typeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// A small tmpfs mounted for the test (root only), unmounted at the end.
struct Mount {
    explicit Mount(const QString &where, const char *options, unsigned long flags = 0) : path(where)
    {
        QDir().mkpath(where);
        mounted = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs",
                          MS_NOSUID | MS_NODEV | flags, options) == 0;
    }
    ~Mount()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    QString path;
    bool mounted = false;
};

} // namespace

class OutputFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each kind of target, what writing to it must do, and what is left at its name.
    void targets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");    // empty: the write succeeds
        QTest::addColumn<QString>("remains");  // what is at the name afterwards
        QTest::addColumn<bool>("durableName"); // else the new name is left to the system's writeback
        QTest::newRow("new path") << "new"
                                  << ""
                                  << "file" << true;
        QTest::newRow("existing file, mode kept") << "existing"
                                                  << ""
                                                  << "file" << true;
        QTest::newRow("missing folder") << "missing" << errorText(ENOENT) << "nothing" << true;
        QTest::newRow("folder") << "folder" << errorText(EISDIR) << "folder" << true;
        QTest::newRow("read-only folder") << "read-only"
                                          << "(read-only)"
                                          << "nothing" << true;
        QTest::newRow("symlink to a file") << "symlink"
                                           << ""
                                           << "symlink" << true;
        QTest::newRow("symlink to a new name") << "dangling"
                                               << ""
                                               << "symlink" << true;
        QTest::newRow("FIFO with a reader") << "fifo"
                                            << ""
                                            << "fifo" << true;
        QTest::newRow("character device") << "null"
                                          << ""
                                          << "device" << true;
        QTest::newRow("full device") << "full" << errorText(ENOSPC) << "device" << true;
        QTest::newRow("socket") << "socket"
                                << "Cannot write into a socket"
                                << "socket" << true;
        QTest::newRow("full filesystem") << "tmpfs" << errorText(ENOSPC) << "nothing" << true;
        QTest::newRow("standard output") << "-"
                                         << ""
                                         << "stdout" << true;
        QTest::newRow("new path, name by writeback") << "new"
                                                     << ""
                                                     << "file" << false;
        QTest::newRow("existing file, name by writeback") << "existing"
                                                          << ""
                                                          << "file" << false;
        QTest::newRow("full filesystem, name by writeback")
            << "tmpfs" << errorText(ENOSPC) << "nothing" << false;
    }

    void targets()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);
        QFETCH(QString, remains);
        QFETCH(bool, durableName);
        const NameDurability name = durableName ? NameDurability::durable : NameDurability::eventual;
        QTemporaryDir dir;
        const QByteArray data = payload();
        QString path = dir.filePath(target);
        QString file = path; // where the bytes should end up
        std::optional<Mount> mount;
        int socketFd = -1;
        QByteArray received;
        std::thread reader;

        if (target == QLatin1String("existing")) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
            old.close();
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        } else if (target == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("no/such/folder/x.png"));
        } else if (target == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(target));
        } else if (target == QLatin1String("read-only")) {
            // Root writes into any folder that is not on a read-only filesystem.
            if (::geteuid() == 0) {
                mount.emplace(dir.filePath(target), "size=64k", MS_RDONLY);
                if (!mount->mounted)
                    QSKIP("cannot mount a read-only filesystem here");
                error = errorText(EROFS);
            } else {
                QVERIFY(QDir(dir.path()).mkdir(target));
                QVERIFY(::chmod(QFile::encodeName(dir.filePath(target)).constData(), 0555) == 0);
                error = errorText(EACCES);
            }
            path = dir.filePath(target + QStringLiteral("/x.png"));
        } else if (target == QLatin1String("symlink") || target == QLatin1String("dangling")) {
            file = dir.filePath(QStringLiteral("real.png"));
            if (target == QLatin1String("symlink")) {
                QFile old(file);
                QVERIFY(old.open(QIODevice::WriteOnly));
            }
            QVERIFY(::symlink("real.png", QFile::encodeName(path).constData()) == 0);
        } else if (target == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            // A second name for the pipe, to release the reader even if the first was replaced.
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(path + "-keep").constData()) == 0);
            reader = std::thread([fifo = QFile::encodeName(path), &received] {
                const int fd = ::open(fifo.constData(), O_RDONLY);
                char buffer[8192];
                for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                    received.append(buffer, n);
                ::close(fd);
            });
        } else if (target == QLatin1String("null") || target == QLatin1String("full")) {
            // Our own device nodes where we may make them (a fault must not hit /dev).
            const dev_t device = target == QLatin1String("null") ? makedev(1, 3) : makedev(1, 7);
            if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, device) != 0)
                path = QStringLiteral("/dev/") + target;
        } else if (target == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(path);
            std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
            QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        } else if (target == QLatin1String("tmpfs")) {
            mount.emplace(dir.filePath(target), "size=16k");
            if (!mount->mounted)
                QSKIP("cannot mount a small filesystem here (needs root)");
            path = dir.filePath(target + QStringLiteral("/x.png"));
        } else if (target == QLatin1String("-")) {
            path = target;
            file = dir.filePath(QStringLiteral("stdout"));
        }

        Expected<void> written;
        if (target == QLatin1String("-")) {
            // Standard output points at a file for the moment of the write.
            const int saved = ::dup(STDOUT_FILENO);
            const int redirected = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT, 0600);
            ::dup2(redirected, STDOUT_FILENO);
            written = writeOutputFile(path, data, 0666, name);
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
            ::close(redirected);
        } else {
            written = writeOutputFile(path, data, 0666, name);
        }
        if (reader.joinable()) {
            // Releases the reader even if the write never opened the pipe.
            const int fd = ::open(QFile::encodeName(path + "-keep").constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            reader.join();
        }
        if (socketFd >= 0)
            ::close(socketFd);

        QCOMPARE(failure(written), error);

        if (remains == QLatin1String("file") || remains == QLatin1String("symlink") ||
            remains == QLatin1String("stdout"))
            QCOMPARE(readAll(file), data);
        if (remains == QLatin1String("file"))
            QCOMPARE(typeOf(path), mode_t(S_IFREG));
        else if (remains == QLatin1String("symlink"))
            QCOMPARE(typeOf(path), mode_t(S_IFLNK));
        else if (remains == QLatin1String("fifo"))
            QCOMPARE(typeOf(path), mode_t(S_IFIFO));
        else if (remains == QLatin1String("device"))
            QCOMPARE(typeOf(path), mode_t(S_IFCHR));
        else if (remains == QLatin1String("socket"))
            QCOMPARE(typeOf(path), mode_t(S_IFSOCK));
        else if (remains == QLatin1String("folder"))
            QCOMPARE(typeOf(path), mode_t(S_IFDIR));
        else if (remains == QLatin1String("nothing"))
            QCOMPARE(typeOf(path), mode_t(0));
        if (target == QLatin1String("fifo"))
            QCOMPARE(received, data);
        if (target == QLatin1String("existing")) {
            struct stat info {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0640));
        }
        // No side file is ever left behind.
        for (const QString &folder : {dir.path(), mount ? mount->path : dir.path()}) {
            const QStringList hidden =
                QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(' ')));
        }
    }

    void newFilesNeverReplace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.png"));
        const Expected<bool> first = writeNewFile(path, "one");
        const Expected<bool> second = writeNewFile(path, "two");
        QVERIFY(first && *first);
        QVERIFY(second && !*second);
        QCOMPARE(readAll(path), QByteArray("one"));
        // Not even a dangling symbolic link is replaced, nor the name it points to created.
        const QString link = dir.filePath(QStringLiteral("link.png"));
        QVERIFY(::symlink("elsewhere.png", QFile::encodeName(link).constData()) == 0);
        const Expected<bool> overLink = writeNewFile(link, "three");
        QVERIFY(overLink && !*overLink);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere.png"))));
        const Expected<bool> missing = writeNewFile(dir.filePath(QStringLiteral("no/a.png")), "x");
        QVERIFY(!missing);
        QCOMPARE(missing.error().message(), errorText(ENOENT));
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
    }

    // Every valid file name can be written, however long: the partial file's name does not grow
    // with it.
    void longNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("replacing"); // writeOutputFile over an existing file, else writeNewFile
        for (const int length : {249, 252, 255}) {
            QTest::addRow("%d bytes, new", length) << length << false;
            QTest::addRow("%d bytes, replaced", length) << length << true;
        }
    }

    void longNames()
    {
        QFETCH(int, length);
        QFETCH(bool, replacing);
        QTemporaryDir dir;
        const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".png");
        const QString path = dir.filePath(name);
        if (replacing) {
            const Expected<bool> old = writeNewFile(path, "old");
            QVERIFY(old && *old);
            QCOMPARE(failure(writeOutputFile(path, "new")), QString());
            QCOMPARE(readAll(path), QByteArray("new"));
        } else {
            const Expected<bool> written = writeNewFile(path, "new");
            QCOMPARE(failure(written), QString());
            QVERIFY(*written);
            QCOMPARE(readAll(path), QByteArray("new"));
        }
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
    }

    // A writer killed at any moment leaves either nothing or the complete file under each name;
    // its partial file is removed at the next clean-up, while one still being written stays.
    void killedWriterLeavesNoTruncatedFile()
    {
        QTemporaryDir dir;
        QByteArray data(32 * 1024 * 1024, 'x');
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            for (int n = 0;; ++n)
                (void)writeNewFile(dir.filePath(QStringLiteral("shot-%1.png").arg(n)), data);
        }
        // Stopped while a partial file holds some of its bytes, then killed there.
        const auto partialWithBytes = [&] {
            for (const QString &name : hiddenFiles(dir.path())) {
                if (QFileInfo(dir.filePath(name)).size() > 0)
                    return true;
            }
            return false;
        };
        const bool caught = waitFor([&] {
            if (!partialWithBytes())
                return false;
            int status = 0;
            ::kill(writer, SIGSTOP);
            ::waitpid(writer, &status, WUNTRACED);
            if (partialWithBytes())
                return true;
            ::kill(writer, SIGCONT);
            return false;
        });
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        QVERIFY(caught);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QCOMPARE(QFileInfo(dir.filePath(name)).size(), data.size());
        QCOMPARE(hiddenFiles(dir.path()).size(), 1);

        // A partial file being written now (its writer holds the lock), and names that only look
        // alike, are kept.
        QTemporaryDir busyDir;
        const QString busy = busyDir.filePath(QStringLiteral(".lumisnap-busy.partial"));
        const int busyFd = ::open(QFile::encodeName(busy).constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(busyFd >= 0 && ::flock(busyFd, LOCK_EX) == 0);
        for (const char *name : {".lumisnap-notes.txt", "lumisnap-x.partial"})
            QVERIFY(QFile(busyDir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly));
        QVERIFY(::symlink(QFile::encodeName(busy).constData(),
                          QFile::encodeName(busyDir.filePath(QStringLiteral(".lumisnap-link.partial")))
                              .constData()) == 0);

        QCOMPARE(removeAbandonedPartialFiles(dir.path()), 1);
        QCOMPARE(hiddenFiles(dir.path()), QStringList());
        QCOMPARE(removeAbandonedPartialFiles(busyDir.path()), 0);
        QCOMPARE(QDir(busyDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
        ::close(busyFd);
        QCOMPARE(removeAbandonedPartialFiles(busyDir.path()), 1);
        QVERIFY(!QFileInfo::exists(busy));
    }

    // In a folder that everyone may write to and only owners may delete from (like /tmp), a
    // symbolic link is followed only when it belongs to the folder's owner or to us, as the
    // kernel does; another user's link there is refused and its target left alone.
    void linksInSharedFolders_data()
    {
        QTest::addColumn<QString>("folderMode"); // "sticky" (1777) or "open" (0777)
        QTest::addColumn<bool>("folderIsOther"); // the folder belongs to another user
        QTest::addColumn<QString>("linkOwner");  // "me" or "other"
        QTest::addColumn<bool>("linkToFolder");  // the link names the folder the file goes into
        QTest::addColumn<bool>("followed");
        QTest::newRow("another user's link") << "sticky" << false << "other" << false << false;
        QTest::newRow("another user's link to a folder") << "sticky" << false << "other" << true << false;
        QTest::newRow("my link") << "sticky" << false << "me" << false << true;
        QTest::newRow("my link in another user's folder") << "sticky" << true << "me" << false << true;
        QTest::newRow("the folder owner's link") << "sticky" << true << "other" << false << true;
        QTest::newRow("another user's link, no sticky bit") << "open" << false << "other" << false << true;
    }

    void linksInSharedFolders()
    {
        QFETCH(QString, folderMode);
        QFETCH(bool, folderIsOther);
        QFETCH(QString, linkOwner);
        QFETCH(bool, linkToFolder);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("making files of another user needs root");
        constexpr uid_t other = 4242;
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString precious = dir.filePath(QStringLiteral("precious.txt"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(),
                        folderMode == QLatin1String("sticky") ? 01777 : 0777) == 0);
        if (folderIsOther)
            QVERIFY(::chown(QFile::encodeName(shared).constData(), other, other) == 0);
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("precious") == 8);
        file.close();

        const QString link =
            shared + (linkToFolder ? QStringLiteral("/folder") : QStringLiteral("/shot.png"));
        const QString target = linkToFolder ? dir.path() : precious;
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
        if (linkOwner == QLatin1String("other"))
            QVERIFY(::lchown(QFile::encodeName(link).constData(), other, other) == 0);
        const QString path = linkToFolder ? link + QStringLiteral("/precious.txt") : link;

        const Expected<void> written = writeOutputFile(path, "png bytes");
        if (followed) {
            QCOMPARE(failure(written), QString());
            QCOMPARE(readAll(precious), QByteArray("png bytes"));
        } else {
            QVERIFY(!written);
            QCOMPARE(written.error().message(),
                     QStringLiteral(
                         "%1 is a symbolic link of another user in %2, a folder that everyone may write "
                         "to; it is not followed")
                         .arg(link, shared));
            QCOMPARE(readAll(precious), QByteArray("precious"));
        }
        QCOMPARE(typeOf(link), mode_t(S_IFLNK));
    }

    // The format follows the suffix; an unknown one lists those there are.
    void formatsBySuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format"); // empty: refused
        QTest::newRow("png") << "shot.png" << QByteArray("png");
        QTest::newRow("no suffix") << "shot" << QByteArray("png");
        QTest::newRow("standard output") << "-" << QByteArray("png");
        QTest::newRow("device") << "/dev/stdout" << QByteArray("png");
        QTest::newRow("dotted folder") << "a.b/shot" << QByteArray("png");
        QTest::newRow("upper-case jpeg") << "shot.JPG" << QByteArray("jpg");
        QTest::newRow("bmp") << "shot.bmp" << QByteArray("bmp");
        QTest::newRow("webp") << "shot.webp" << QByteArray("webp");
        QTest::newRow("unknown") << "shot.xyz" << QByteArray();
        QTest::newRow("a readable-only format") << "shot.svg" << QByteArray();
    }

    void formatsBySuffix()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        const Expected<QByteArray> found = imageFormatForPath(path);
        if (format.isEmpty()) {
            QVERIFY(!found);
            QVERIFY2(found.error().message().contains(QLatin1String(".jpg")) &&
                         found.error().message().contains(QLatin1String(".png")),
                     qPrintable(found.error().message()));
            return;
        }
        QCOMPARE(failure(found), QString());
        QCOMPARE(*found, format);

        // The bytes are that format's, and hold the image.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        const Expected<QByteArray> bytes = encodeImage(image, *found);
        QVERIFY(bytes);
        QByteArray data = *bytes;
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), format == "jpg" ? QByteArray("jpeg") : format);
        const QImage back = reader.read();
        QCOMPARE(back.size(), image.size());
        QVERIFY(qAbs(qRed(back.pixel(20, 15)) - 200) < 8);
    }
};

QTEST_GUILESS_MAIN(OutputFileTest)
#include "tst_output_file.moc"
