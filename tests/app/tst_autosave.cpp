#include "app/autosave.h"
#include "support/fake_platform.h"
#include "support/images.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::solidImage;
using namespace std::chrono_literals;

namespace {

// An autosave into a temporary Downloads folder (or `output` when given), recording the errors
// it presents.
struct Harness {
    explicit Harness(std::chrono::milliseconds delay, std::optional<QString> output = std::nullopt)
        : autosave(ImageExportService(QUrl::fromLocalFile(output.value_or(downloads.path()))), alerts, delay)
    {
    }
    std::shared_ptr<CaptureItem> item(QColor color)
    {
        return items.emplace_back(std::make_shared<CaptureItem>(solidImage({8, 6}, color)));
    }
    QStringList savedFiles() const { return QDir(downloads.path()).entryList(QDir::Files); }

    QTemporaryDir downloads;
    lumisnap::testing::RecordingAlertPresenter alerts;
    Autosave autosave;
    QList<std::shared_ptr<CaptureItem>> items;
};

} // namespace

class AutosaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A capture left alone saves itself once its countdown has run out; saving it again rewrites
    // the same file with the current image.
    void captureSavesItselfAfterTheDelay()
    {
        Harness h(100ms);
        const std::shared_ptr<CaptureItem> item = h.item(Qt::green);
        h.autosave.schedule(item);
        QCOMPARE(item->autosaveState(), AutosaveState::scheduled());
        QVERIFY(h.savedFiles().isEmpty());

        QTRY_COMPARE(item->autosaveState().kind(), AutosaveState::Kind::saved);
        QCOMPARE(h.savedFiles().size(), 1);
        QVERIFY(item->fileURL);
        QCOMPARE(item->autosaveState().savedUrl(), *item->fileURL);
        QVERIFY(!item->hasUnsavedChanges());
        QCOMPARE(QImage(item->fileURL->toLocalFile()).pixelColor(0, 0), QColor(Qt::green));

        item->setImage(solidImage({8, 6}, Qt::magenta));
        QVERIFY(h.autosave.save(*item));
        QCOMPARE(h.savedFiles().size(), 1);
        QCOMPARE(QImage(item->fileURL->toLocalFile()).pixelColor(0, 0), QColor(Qt::magenta));
        QVERIFY(h.alerts.alerts.isEmpty());
    }

    // Moving the tray stops every pending countdown; the captures stay unsaved.
    void movingTheTrayStopsTheCountdowns()
    {
        Harness h(100ms);
        h.autosave.schedule(h.item(Qt::green));
        h.autosave.schedule(h.item(Qt::red));
        h.autosave.pauseForTrayMove(h.items);
        for (const auto &item : h.items)
            QCOMPARE(item->autosaveState(), AutosaveState::pausedByMove());
        QTest::qWait(300); // three times the countdown
        QVERIFY(h.savedFiles().isEmpty());
    }

    // A save that cannot write marks the capture failed and shows why; nothing is written.
    void failedSaveMarksTheCaptureFailed()
    {
        QTemporaryDir folder;
        // The Downloads folder cannot be created: a file stands in its place.
        QFile blocker(folder.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Harness h(30s, blocker.fileName() + QStringLiteral("/Downloads"));
        const std::shared_ptr<CaptureItem> item = h.item(Qt::green);
        h.autosave.schedule(item);

        QVERIFY(!h.autosave.save(*item));
        QCOMPARE(item->autosaveState(), AutosaveState::failed());
        QCOMPARE(h.alerts.messages(),
                 QStringList{QStringLiteral("Could not create the folder “%1/Downloads”: Not a directory")
                                 .arg(blocker.fileName())});
        QVERIFY(!item->fileURL);
        QVERIFY(item->hasUnsavedChanges());

        const QStringList failures = h.autosave.saveAllWithoutAlerts(h.items);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(
                     QLatin1String("(last save failed) was not saved: Could not create the folder")),
                 qPrintable(failures.first()));
        QCOMPARE(h.alerts.alerts.size(), 1);
    }

    // Saving a capture again where its file can no longer be written says why, in the system's
    // own words.
    void failedResaveSaysWhy()
    {
        Harness h(30s);
        const std::shared_ptr<CaptureItem> item = h.item(Qt::green);
        QVERIFY(h.autosave.save(*item));
        const QString path = item->fileURL->toLocalFile();
        QVERIFY(QDir(QFileInfo(path).path()).removeRecursively());
        item->setImage(solidImage({8, 6}, Qt::magenta));

        QVERIFY(!h.autosave.save(*item));
        QCOMPARE(h.alerts.messages(),
                 QStringList{QStringLiteral("Could not save “%1”: No such file or directory").arg(path)});
    }
};

QTEST_MAIN(AutosaveTest)
#include "tst_autosave.moc"
