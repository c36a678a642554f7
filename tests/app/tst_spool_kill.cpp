// kill -9 at random points of a burst of captures that save themselves: no file is ever cut
// short, and every capture taken more than a second before the kill is in Downloads or comes
// back from the spool at the next start.
#include "png_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using lumisnap::testing::isCompletePngFile;

namespace {

constexpr qint64 safeAfterMs = 1000;

struct Taken {
    int index;
    QString id;
    qint64 seenAtMs; // when the test read the line: the capture was taken no later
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
                        {QStringLiteral("burst"), downloads, spool, QStringLiteral("20"),
                         QStringLiteral("100"), QStringLiteral("400"), QStringLiteral("1280"),
                         QStringLiteral("800")});
            QVERIFY(burst.waitForStarted());
            const qint64 killAt = 300 + qint64(random.bounded(3700));
            QElapsedTimer clock;
            clock.start();
            QList<Taken> captures;
            QStringList problems;
            const auto readLines = [&](qint64 seenAt) {
                while (burst.canReadLine()) {
                    const QStringList words =
                        QString::fromUtf8(burst.readLine()).trimmed().split(QLatin1Char(' '));
                    if (words.value(0) == QLatin1String("taken"))
                        captures << Taken{words.value(1).toInt(), words.value(2), seenAt};
                    else
                        problems << words.join(QLatin1Char(' '));
                }
            };
            while (clock.elapsed() < killAt) {
                burst.waitForReadyRead(
                    int(std::max<qint64>(1, std::min<qint64>(20, killAt - clock.elapsed()))));
                readLines(clock.elapsed());
            }
            burst.kill(); // SIGKILL
            QVERIFY(burst.waitForFinished());
            readLines(killAt);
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
                if (capture.seenAtMs > killAt - safeAfterMs)
                    continue;
                ++due;
                if (!back.contains(capture.id) && !saved.contains(capture.index)) {
                    ++lost;
                    qWarning("trial %d: capture %d seen at %lld ms, kill at %lld ms: lost", trial,
                             capture.index, capture.seenAtMs, killAt);
                }
            }
        }
        qInfo("%d trials: %d captures taken (%d more than a second before the kill), %d restored, %d in "
              "Downloads (%d of them restored too), %d cut short, %d lost",
              trials, taken, due, restored, inDownloads, twice, truncated, lost);
        QCOMPARE(truncated, 0);
        QCOMPARE(lost, 0);
    }
};

QTEST_MAIN(SpoolKillTest)
#include "tst_spool_kill.moc"
