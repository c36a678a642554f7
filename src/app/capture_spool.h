#pragma once

#include "core/capture_item.h"
#include "core/error.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace lumisnap {

// The captures that are not saved yet, kept on disk so that a crash, a kill, the end of the
// display or a power loss loses none: each capture is a PNG of its image as taken
// ("<id>.png") and a small side file with its time, its marks and its file once saved
// ("<id>.json"). The folder is private (0700) and so are its files (0600). Every file is written
// under a hidden name, synced, renamed into place and its folder synced, so a name is either
// complete or absent.
//
// Writing happens on a worker thread of the spool's own, in the order asked; the calls return at
// once. Lives on the main thread; failures come back there as writeFailed. A capture that could
// not be written (a full disk, a folder made read-only) is written again after `retryAfter`, then
// after twice as long each time (at most 16 s), until it is, or until it goes; those attempts
// fail silently.
class CaptureSpool : public QObject {
    Q_OBJECT
public:
    // `folder` is created when missing.
    explicit CaptureSpool(QString folder, QObject *parent = nullptr,
                          std::chrono::milliseconds retryAfter = std::chrono::seconds(2));
    // Finishes the writes already asked for.
    ~CaptureSpool() override;

    // $XDG_STATE_HOME/lumisnap, or ~/.local/state/lumisnap without it.
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Keeps the item's current state: the image as taken the first time, and the side file
    // every time (after an edit of its marks or background, or once it has a file).
    void keep(const CaptureItem &item);
    // Forgets the item: its files go (after the writes already asked for).
    void remove(const QUuid &id);
    // Whether the item is kept (asked for, not necessarily written yet).
    bool isKept(const QUuid &id) const { return m_kept.contains(id); }
    // Whether a write of the item failed and waits to be tried again.
    bool isUnwritten(const QUuid &id);
    // Blocks until every write asked for so far has been done.
    void waitForWrites();

    // A capture found in the folder.
    struct Entry {
        QUuid id;
        QDateTime createdAt;
        QImage image; // as taken, with its device pixel ratio
        double devicePixelRatio = 1.0;
        QList<Annotation> annotations;
        bool usesGradientBackground = false;
        CaptureBackgroundStyle backgroundStyle = CaptureBackgroundStyle::coast;
        std::optional<QUrl> fileURL;
    };
    // The captures in the folder, oldest first, each kept again as it is. Hidden leftovers of
    // interrupted writes are removed; an image that cannot be read is left where it is and
    // reported in `problems`.
    QList<Entry> restore(QStringList *problems = nullptr);

    // The side file's content for an item (what `restore` reads back).
    static QByteArray sideFile(const CaptureItem &item);

Q_SIGNALS:
    // A write failed: the capture is not safe until it is saved.
    void writeFailed(const lumisnap::Error &error);

private:
    // The files of a capture to write: the image when it is not written yet (its encoding once
    // done), and the latest side file.
    struct Unwritten {
        std::optional<QImage> image;
        QByteArray png;
        QByteArray side;
    };

    // On the worker: writes the files, with the image of an earlier write that failed; remembers
    // what failed, encoded, to try again, and returns why.
    std::optional<Error> writeFiles(const QString &name, Unwritten files);
    // From the worker: a write failed; tried again later. `retry`: an attempt again, which says
    // nothing to the user.
    void writeFailedOnWorker(const Error &error, bool retry);
    // Posts a write of everything that failed.
    void retryUnwritten();
    // `first`: ahead of the writes waiting (a removal need not wait for them).
    void post(std::function<void()> job, bool first = false);
    void work();
    // On the worker: writes `data` to `name` in the folder, atomically and synced.
    Expected<void> writeFile(const QString &name, const QByteArray &data);

    const QString m_folder;
    const std::chrono::milliseconds m_retryAfter;
    // Main thread only: the items kept.
    QSet<QUuid> m_kept;
    QTimer m_retry;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    // Captures removed while their writes were waiting: those writes are skipped.
    QSet<QString> m_removed;
    // Captures whose last write failed, by name.
    std::map<QString, Unwritten> m_unwritten;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace lumisnap
