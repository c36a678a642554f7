#pragma once

#include "core/capture_item.h"
#include "core/error.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <condition_variable>
#include <deque>
#include <functional>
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
// once. Lives on the main thread; failures come back there as writeFailed.
class CaptureSpool : public QObject {
    Q_OBJECT
public:
    // `folder` is created when missing.
    explicit CaptureSpool(QString folder, QObject *parent = nullptr);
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
    // `first`: ahead of the writes waiting (a removal need not wait for them).
    void post(std::function<void()> job, bool first = false);
    // On the worker: whether a removal came after the write was asked for.
    bool isRemoved(const QString &name);
    void work();
    // On the worker: writes `data` to `name` in the folder, atomically and synced.
    Expected<void> writeFile(const QString &name, const QByteArray &data);
    void reportFailure(const Error &error);

    const QString m_folder;
    // Main thread only: the items kept and those whose image has been asked for.
    QSet<QUuid> m_kept;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    // Captures removed while their writes were waiting: those writes are skipped.
    QSet<QString> m_removed;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace lumisnap
