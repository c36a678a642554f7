#include "app/capture_spool.h"
#include "app/capture_store.h"
#include "png_check.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

using namespace lumisnap;
using namespace std::chrono_literals;
using lumisnap::testing::isCompletePngFile;

namespace {

// Every pixel differs from its neighbours, so a wrong row or column shows.
QImage patternImage(QSize size, int seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + seed) & 0xff, (y * 13 + seed * 3) & 0xff, (x ^ y ^ seed) & 0xff);
    }
    return image;
}

Annotation mark(AnnotationTool tool, const QString &text = {})
{
    Annotation annotation;
    annotation.tool = tool;
    annotation.start = QPointF(0.125, 0.25);
    annotation.end = QPointF(0.75, 0.5);
    annotation.color = AnnotationColor::purple;
    annotation.width = StrokeWidth::thick;
    annotation.text = text;
    return annotation;
}

// Noise: no file system compresses it away and no encoder shrinks it much.
QImage noiseImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), size.width());
    return image;
}

// Returns once the clock has passed `time`'s millisecond, so that the next capture is later.
void passMillisecond(const QDateTime &time)
{
    while (QDateTime::currentDateTime() <= time) {
    }
}

QString permissions(const QString &path)
{
    return QString::number(int(QFileInfo(path).permissions() & 0x0fff), 16);
}

} // namespace

class CaptureSpoolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A kept capture comes back from a new spool on the same folder exactly as it was: id, time
    // to the millisecond, pixels, scale, marks, background and file.
    void keptCapturesComeBack_data()
    {
        QTest::addColumn<QList<Annotation>>("marks");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("ratio");
        QTest::newRow("as taken") << QList<Annotation>{} << false << QString() << 1.0;
        QTest::newRow("on a HiDPI screen") << QList<Annotation>{} << false << QString() << 2.0;
        QTest::newRow("marked, on a background")
            << QList<Annotation>{mark(AnnotationTool::arrow),
                                 mark(AnnotationTool::text, QStringLiteral("Hé “x”\n2"))}
            << true << QString() << 1.0;
        QTest::newRow("saved, then marked") << QList<Annotation>{mark(AnnotationTool::blur)} << false
                                            << QStringLiteral("/home/u/Downloads/Lumisnap 1.png") << 1.0;
    }

    void keptCapturesComeBack()
    {
        QFETCH(QList<Annotation>, marks);
        QFETCH(bool, background);
        QFETCH(QString, file);
        QFETCH(double, ratio);
        QTemporaryDir state;
        const QString folder = state.filePath(QStringLiteral("deep/lumisnap"));
        QImage image = patternImage({61, 37}, 5);
        image.setDevicePixelRatio(ratio);
        CaptureItem item(image);
        {
            CaptureSpool spool(folder);
            spool.keep(item);
            item.setAnnotations(marks);
            item.setBackgroundStyle(CaptureBackgroundStyle::lavender);
            item.setUsesGradientBackground(background);
            if (!file.isEmpty())
                item.fileURL = QUrl::fromLocalFile(file);
            spool.keep(item);
        }
        QCOMPARE(permissions(folder), QStringLiteral("700"));
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 2);
        for (const QString &name : files)
            QCOMPARE(permissions(QDir(folder).filePath(name)), QStringLiteral("600"));

        CaptureSpool again(folder);
        QStringList problems;
        const QList<CaptureSpool::Entry> entries = again.restore(&problems);
        QVERIFY(problems.isEmpty());
        QCOMPARE(entries.size(), 1);
        const CaptureSpool::Entry &entry = entries.first();
        QCOMPARE(entry.id, item.id);
        QCOMPARE(entry.createdAt, item.createdAt);
        QCOMPARE(entry.image.devicePixelRatio(), ratio);
        QCOMPARE(entry.image.convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(entry.annotations, marks);
        QCOMPARE(entry.usesGradientBackground, background);
        QCOMPARE(entry.backgroundStyle, CaptureBackgroundStyle::lavender);
        QCOMPARE(entry.fileURL.has_value(), !file.isEmpty());
        if (entry.fileURL)
            QCOMPARE(entry.fileURL->toLocalFile(), file);
        QVERIFY(again.isKept(item.id));
    }

    // Removed captures stay gone; what an interrupted write or removal left behind is cleared;
    // an image that cannot be read is reported and left alone, and the others come back oldest
    // first.
    void restoreClearsLeftovers()
    {
        QTemporaryDir state;
        const QString folder = state.filePath(QStringLiteral("lumisnap"));
        CaptureItem first(patternImage({20, 10}, 1));
        passMillisecond(first.createdAt);
        CaptureItem second(patternImage({20, 10}, 2));
        CaptureItem removed(patternImage({20, 10}, 3));
        CaptureItem damaged(patternImage({300, 200}, 4));
        {
            CaptureSpool spool(folder);
            for (const CaptureItem *item : {&second, &removed, &first, &damaged})
                spool.keep(*item);
            spool.remove(removed.id);
        }
        QDir dir(folder);
        const auto write = [&](const QString &name, const QByteArray &data) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        };
        write(QStringLiteral(".%1.png.a1b2c3").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
              "part");
        write(QStringLiteral("%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)), "{}");
        const QString damagedPath =
            dir.filePath(damaged.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
        QFile cut(damagedPath);
        QVERIFY(cut.open(QIODevice::ReadWrite));
        QVERIFY(cut.resize(cut.size() / 2));
        cut.close();

        CaptureSpool spool(folder);
        QStringList problems;
        const QList<CaptureSpool::Entry> entries = spool.restore(&problems);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).id, first.id);
        QCOMPARE(entries.at(1).id, second.id);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(damagedPath), qPrintable(problems.first()));
        QStringList expected{first.id.toString(QUuid::WithoutBraces),
                             second.id.toString(QUuid::WithoutBraces),
                             damaged.id.toString(QUuid::WithoutBraces)};
        QStringList left;
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            left << name;
        QStringList wanted;
        for (const QString &id : expected)
            wanted << id + QStringLiteral(".json") << id + QStringLiteral(".png");
        wanted.sort();
        QCOMPARE(left, wanted);
    }

    // Through the store: a capture is kept at once and follows its edits; saving or dismissing
    // lets it go; a new store on the same folder brings the unsaved ones back, with their time,
    // into the tray and into the countdown.
    void storeKeepsWhatIsNotSaved()
    {
        QTemporaryDir downloads;
        QTemporaryDir state;
        lumisnap::testing::FakePlatform platform;
        lumisnap::testing::RecordingAlertPresenter alerts;
        const QString folder = state.filePath(QStringLiteral("lumisnap"));
        const auto makeStore = [&] {
            auto store = std::make_unique<CaptureStore>(
                ImageExportService(QUrl::fromLocalFile(downloads.path())), alerts, 30s, platform);
            store->useSpool(std::make_unique<CaptureSpool>(folder));
            return store;
        };
        QUuid savedId;
        QUuid editedId;
        QDateTime editedAt;
        {
            const std::unique_ptr<CaptureStore> store = makeStore();
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    passMillisecond(store->items().first()->createdAt);
                store->addCapture(patternImage({16, 12}, i));
            }
            const auto items = store->items();
            store->dismissItem(*items.at(0));
            QVERIFY(store->saveItem(*items.at(1)));
            savedId = items.at(1)->id;
            items.at(2)->setAnnotations({mark(AnnotationTool::rectangle)});
            editedId = items.at(2)->id;
            editedAt = items.at(2)->createdAt;
            store->spool()->waitForWrites();
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4); // two captures, two files each
        }
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).size(), 1);

        const std::unique_ptr<CaptureStore> store = makeStore();
        store->restoreSpooledCaptures();
        QCOMPARE(store->items().size(), 2);
        const std::shared_ptr<CaptureItem> edited = store->items().at(0); // the newer is first
        QCOMPARE(edited->id, editedId);
        QCOMPARE(edited->createdAt, editedAt);
        QCOMPARE(edited->annotations().size(), 1);
        QVERIFY(edited->needsRender);
        QCOMPARE(edited->autosaveState(), AutosaveState::scheduled());
        QVERIFY(store->items().at(1)->id != savedId);
        QVERIFY(store->items().at(1)->createdAt < editedAt);
        QVERIFY(alerts.alerts.isEmpty());

        // Saved now: the file is named after the time the capture was taken, and the spool empties.
        QVERIFY(store->prepareForTermination());
        QVERIFY(QFileInfo::exists(QDir(downloads.path()).filePath(ImageExportService::fileName(editedAt))));
        store->spool()->waitForWrites();
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // A spool that cannot be written is shown, once while its alert is up; the capture is still
    // in the list and its autosave still runs.
    void unwritableSpoolIsShown()
    {
        QTemporaryDir downloads;
        QTemporaryDir state;
        QFile blocker(state.filePath(QStringLiteral("state")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        lumisnap::testing::FakePlatform platform;
        lumisnap::testing::RecordingAlertPresenter alerts;
        CaptureStore store(ImageExportService(QUrl::fromLocalFile(downloads.path())), alerts, 30s, platform);
        store.useSpool(std::make_unique<CaptureSpool>(blocker.fileName() + QStringLiteral("/lumisnap")));
        store.addCapture(patternImage({16, 12}, 1));
        QTRY_COMPARE(alerts.alerts.size(), 1);
        QVERIFY2(alerts.messages().first().startsWith(
                     QStringLiteral("Could not keep the capture in “%1/lumisnap/").arg(blocker.fileName())),
                 qPrintable(alerts.messages().first()));
        QVERIFY2(alerts.messages().first().contains(QLatin1String("Not a directory")),
                 qPrintable(alerts.messages().first()));
        QCOMPARE(store.items().size(), 1);
        QCOMPARE(store.items().first()->autosaveState(), AutosaveState::scheduled());
    }

    // A full disk during autosave: the spool and the save both say so, nothing truncated or
    // hidden stays behind, and once there is room the spool has the capture again, without
    // another alert, and the capture saves.
    void fullDisk()
    {
        QTemporaryDir root;
        // A small file system of the test's own, in a mount namespace of its own (root only).
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(root.path()).constData(), "tmpfs", 0, "size=1m,mode=0755") !=
                0)
            QSKIP("cannot mount a small file system here (needs CAP_SYS_ADMIN)");
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(root.path()).constData(), MNT_DETACH); });
        QDir dir(root.path());
        // Fill the disk but for a little room.
        QFile filler(dir.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QVERIFY(filler.resize(filler.size() - 64 * 1024));

        lumisnap::testing::FakePlatform platform;
        lumisnap::testing::RecordingAlertPresenter alerts;
        const QString downloads = dir.filePath(QStringLiteral("Downloads"));
        const QString folder = dir.filePath(QStringLiteral("state/lumisnap"));
        CaptureStore store(ImageExportService(QUrl::fromLocalFile(downloads)), alerts, 30s, platform);
        store.useSpool(std::make_unique<CaptureSpool>(folder, nullptr, 20ms));
        store.addCapture(noiseImage({400, 300})); // about 360 KB as PNG
        QTRY_COMPARE(alerts.alerts.size(), 1);
        QVERIFY2(alerts.messages().first().contains(QLatin1String("No space left on device")),
                 qPrintable(alerts.messages().first()));
        const std::shared_ptr<CaptureItem> item = store.items().first();
        QVERIFY(!store.saveItem(*item));
        QCOMPARE(item->autosaveState(), AutosaveState::failed());
        QCOMPARE(alerts.alerts.size(), 2);
        QVERIFY2(alerts.messages().last().contains(QLatin1String("No space left on device")),
                 qPrintable(alerts.messages().last()));
        store.spool()->waitForWrites();
        for (const QString &sub : {downloads, folder}) {
            for (const QFileInfo &file : QDir(sub).entryInfoList(QDir::Files | QDir::Hidden)) {
                QVERIFY2(!file.fileName().startsWith(QLatin1Char('.')), qPrintable(file.filePath()));
                if (file.suffix() == QLatin1String("png"))
                    QVERIFY2(isCompletePngFile(file.filePath()), qPrintable(file.filePath()));
            }
        }

        QVERIFY(store.spool()->isUnwritten(item->id));
        QVERIFY(filler.remove());
        const QString kept = QDir(folder).filePath(item->id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(!store.spool()->isUnwritten(item->id));
        QVERIFY(isCompletePngFile(kept + QStringLiteral(".png")));
        QVERIFY(QFileInfo::exists(kept + QStringLiteral(".json")));
        QCOMPARE(alerts.alerts.size(), 2);
        QVERIFY(store.saveItem(*item));
        QVERIFY(isCompletePngFile(item->fileURL->toLocalFile()));
    }
};

QTEST_MAIN(CaptureSpoolTest)
#include "tst_capture_spool.moc"
