// Dismissed captures give their memory back: the heap is trimmed once dismissals have settled,
// and a trim returns freed pages that the allocator would otherwise keep.

#include "app/capture_store.h"
#include "shell/memory_release.h"
#include "support/fake_platform.h"
#include "support/images.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

using namespace lumisnap;
using lumisnap::testing::solidImage;
using namespace std::chrono_literals;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::RecordingAlertPresenter;

namespace {

// The process's resident memory, in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

} // namespace

class MemoryReleaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // New captures trim nothing; a burst of dismissals trims once, after it has settled.
    void dismissalsTrimOnceSettled()
    {
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {400, 300}, 1.0, 1, 300)};
        RecordingAlertPresenter alerts;
        QTemporaryDir downloads;
        CaptureStore store(ImageExportService(QUrl::fromLocalFile(downloads.path())), alerts, 30s, platform);
        int trims = 0;
        MemoryRelease release(
            store, [&] { ++trims; }, 50ms);
        for (int i = 0; i < 4; ++i)
            store.addCapture(solidImage({64, 48}, Qt::red));
        QVERIFY(!release.isPending());

        store.dismissItem(*store.items().front());
        store.dismissItem(*store.items().front());
        store.dismissItem(*store.items().front());
        // Not while the dismissed cards and windows may still hold the captures.
        QCOMPARE(trims, 0);
        QVERIFY(release.isPending());
        QTRY_COMPARE_WITH_TIMEOUT(trims, 1, 5000);
        store.addCapture(solidImage({64, 48}, Qt::red));
        store.dismissItem(*store.items().back());
        QTRY_COMPARE_WITH_TIMEOUT(trims, 2, 5000);
        QVERIFY(!release.isPending());
    }

    // Many small blocks freed below one that is still in use stay with the allocator; the trim
    // gives their pages back.
    void trimReturnsFreedPages()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps freed memory in quarantine");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("the sanitizer's allocator keeps freed memory in quarantine");
#endif
#endif
        constexpr size_t blocks = 40000;
        constexpr size_t blockSize = 4000; // 160 MB in blocks far below the mmap threshold
        std::vector<std::unique_ptr<char[]>> heap;
        heap.reserve(blocks);
        for (size_t i = 0; i < blocks; ++i) {
            heap.emplace_back(new char[blockSize]);
            std::memset(heap.back().get(), int(i), blockSize);
        }
        auto pinned = std::make_unique<char[]>(blockSize); // keeps the top of the heap in use
        std::memset(pinned.get(), 1, blockSize);
        heap.clear();
        const qint64 kept = residentKiB();
        MemoryRelease::trimHeap();
        const qint64 trimmed = residentKiB();
        QVERIFY2(kept - trimmed > 100 * 1024,
                 qPrintable(
                     QStringLiteral("resident %1 KiB before the trim, %2 KiB after").arg(kept).arg(trimmed)));
    }
};

QTEST_MAIN(MemoryReleaseTest)
#include "tst_memory_release.moc"
