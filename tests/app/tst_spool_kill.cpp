// kill -9 at random points of a burst of captures that save themselves: no file is ever cut
// short, and every capture that was in the spool or in Downloads before the kill is in Downloads
// or comes back from the spool at the next start. Each kill comes a random time after a random
// capture of the burst has reached the spool, so that every trial has captures at stake however
// slowly the machine runs.
#include "png_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using lumisnap::testing::isCompletePngFile;

namespace {

constexpr int burstCount = 20;
// Far beyond any spool write, even under sanitizers on a loaded machine: reached only when the
// spool does not write at all.
constexpr qint64 spoolDeadlineMs = 120000;

struct Taken {
    int index;
    QString id;
    bool inSpool = false; // seen under its own name in the spool before the kill
};

} // namespace

class SpoolKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killDuringABurst()
    {
        const int trials = qEnvironmentVariableIntValue("LUMISNAP_KILL_TRIALS") > 0
                               ? qEnvironmentVariableIntValue("LUMISNAP_KILL_TRIALS")
                               : 6;
        QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
        int taken = 0, due = 0, restored = 0, inDownloads = 0, twice = 0, truncated = 0, lost = 0;
        for (int trial = 0; trial < trials; ++trial) {
            QTemporaryDir home;
            const QString downloads = home.filePath(QStringLiteral("Downloads"));
            const QString spool = home.filePath(QStringLiteral("state/lumisnap"));
            QProcess burst;
            burst.start(QStringLiteral(SPOOL_BURST),
                        {QStringLiteral("burst"), downloads, spool, QString::number(burstCount),
                         QStringLiteral("100"), QStringLiteral("400"), QStringLiteral("1280"),
                         QStringLiteral("800")});
            QVERIFY(burst.waitForStarted());
            // The kill comes this long after this capture is in the spool.
            const int target = int(random.bounded(burstCount));
            const qint64 killAfter = qint64(random.bounded(2500));
            QList<Taken> captures;
            QStringList problems;
            const auto readLines = [&] {
                while (burst.canReadLine()) {
                    const QStringList words =
                        QString::fromUtf8(burst.readLine()).trimmed().split(QLatin1Char(' '));
                    if (words.value(0) == QLatin1String("taken"))
                        captures << Taken{words.value(1).toInt(), words.value(2)};
                    else
                        problems << words.join(QLatin1Char(' '));
                }
            };
            const auto lookInSpool = [&] {
                for (Taken &capture : captures) {
                    if (!capture.inSpool)
                        capture.inSpool =
                            QFile::exists(QDir(spool).filePath(capture.id + QStringLiteral(".png")));
                }
            };
            // A capture saved before its spool write came is never written there.
            QHash<QString, int> savedBeforeKill; // file name: capture index
            const auto lookInDownloads = [&] {
                for (const QFileInfo &file :
                     QDir(downloads).entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
                    if (!savedBeforeKill.contains(file.fileName()) && isCompletePngFile(file.filePath()))
                        savedBeforeKill.insert(file.fileName(), qRed(QImage(file.filePath()).pixel(0, 0)));
                }
            };
            const auto targetSafe = [&] {
                return std::any_of(captures.cbegin(), captures.cend(),
                                   [&](const Taken &c) { return c.index == target && c.inSpool; }) ||
                       std::find(savedBeforeKill.cbegin(), savedBeforeKill.cend(), target) !=
                           savedBeforeKill.cend();
            };
            QElapsedTimer clock;
            clock.start();
            qint64 killAt = -1;
            while (killAt < 0 || clock.elapsed() < killAt) {
                burst.waitForReadyRead(5);
                readLines();
                lookInSpool();
                lookInDownloads();
                if (killAt < 0 && targetSafe())
                    killAt = clock.elapsed() + killAfter;
                QVERIFY2(burst.state() == QProcess::Running, burst.readAllStandardError().constData());
                QVERIFY2(killAt >= 0 || clock.elapsed() < spoolDeadlineMs,
                         qPrintable(QStringLiteral("capture %1 never reached the spool").arg(target)));
            }
            burst.kill(); // SIGKILL
            QVERIFY(burst.waitForFinished());
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

            // No file under its own name is cut short.
            QSet<int> saved;
            for (const QString &folder : {downloads, spool}) {
                for (const QFileInfo &file :
                     QDir(folder).entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
                    if (!isCompletePngFile(file.filePath())) {
                        ++truncated;
                        qWarning("cut short: %s", qPrintable(file.filePath()));
                    } else if (folder == downloads) {
                        saved.insert(qRed(QImage(file.filePath()).pixel(0, 0)));
                    }
                }
            }
            QProcess next;
            next.start(QStringLiteral(SPOOL_BURST), {QStringLiteral("restore"), downloads, spool});
            QVERIFY(next.waitForFinished(60000));
            QCOMPARE(next.exitCode(), 0);
            QSet<QString> back;
            for (const QByteArray &line : next.readAllStandardOutput().split('\n')) {
                const QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '));
                if (words.value(0) == QLatin1String("restored"))
                    back.insert(words.value(1));
                else if (!line.isEmpty())
                    problems << QString::fromUtf8(line);
            }
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
            restored += int(back.size());
            inDownloads += int(saved.size());
            taken += int(captures.size());
            for (const Taken &capture : std::as_const(captures)) {
                // Saved just before the kill, before the spool let it go: it will be saved again.
                if (back.contains(capture.id) && saved.contains(capture.index))
                    ++twice;
                const bool savedEarlier = std::find(savedBeforeKill.cbegin(), savedBeforeKill.cend(),
                                                    capture.index) != savedBeforeKill.cend();
                if (!capture.inSpool && !savedEarlier)
                    continue;
                ++due;
                if (!back.contains(capture.id) && !saved.contains(capture.index)) {
                    ++lost;
                    qWarning("trial %d: capture %d was kept before the kill (%lld ms after capture %d "
                             "was): lost",
                             trial, capture.index, killAfter, target);
                }
            }
        }
        qInfo("%d trials: %d captures taken (%d of them kept before the kill), %d restored, %d in "
              "Downloads (%d of them restored too), %d cut short, %d lost",
              trials, taken, due, restored, inDownloads, twice, truncated, lost);
        QCOMPARE(truncated, 0);
        QCOMPARE(lost, 0);
    }
};

QTEST_MAIN(SpoolKillTest)
#include "tst_spool_kill.moc"
