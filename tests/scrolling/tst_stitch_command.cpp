#include "shell/command_line.h"
#include "scrolling/scrolling_capture_error.h"
#include "textured_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::texturedRows;

namespace {

struct Run {
    int exitCode;
    QString out;
    QString err;
};

Run runStitch(const QStringList &arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = runStitchCommand(arguments, {outStream, errStream});
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

QString saveFrame(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG"))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

} // namespace

class StitchCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Frames cut from a tall page, each overlapping the one before, stitch back into the page.
    void framesStitchBackIntoThePage()
    {
        QTemporaryDir dir;
        const int tops[] = {0, 150, 290, 400, 600};
        QStringList arguments;
        for (int top : tops)
            arguments << saveFrame(dir, QStringLiteral("frame-%1.png").arg(top), texturedRows(180, top, 300));
        const QString output = dir.filePath(QStringLiteral("page.png"));
        arguments << QStringLiteral("-o") << output;

        const Run run = runStitch(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList expected = {
            QStringLiteral("+300 rows (300 in total)"), QStringLiteral("+150 rows (450 in total)"),
            QStringLiteral("+140 rows (590 in total)"), QStringLiteral("+110 rows (700 in total)"),
            QStringLiteral("+200 rows (900 in total)")};
        QCOMPARE(lines.size(), expected.size() + 1);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(lines[i], arguments[i] + QStringLiteral(": ") + expected[i]);

        const QImage stitched(output);
        QCOMPARE(stitched.convertToFormat(QImage::Format_ARGB32_Premultiplied), texturedRows(180, 0, 900));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), int(std::size(tops)) + 1);
    }

    void failuresNameTheFrameAndWriteNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("cannot read the image");
        QTest::newRow("not an image") << QStringLiteral("text") << QStringLiteral("cannot read the image");
        QTest::newRow("truncated image")
            << QStringLiteral("truncated") << QStringLiteral("cannot read the image");
        QTest::newRow("first frame too small")
            << QStringLiteral("small") << Error(ScrollingCaptureError::invalidImage).message();
        QTest::newRow("another size")
            << QStringLiteral("resized") << Error(ScrollingCaptureError::changedSize).message();
        QTest::newRow("unrelated frame")
            << QStringLiteral("unrelated") << Error(ScrollingCaptureError::noOverlap).message();
    }

    void failuresNameTheFrameAndWriteNothing()
    {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString first = saveFrame(dir, QStringLiteral("first.png"), texturedRows(120, 0, 200));
        const QString second = saveFrame(dir, QStringLiteral("second.png"), texturedRows(120, 50, 200));
        QString bad = dir.filePath(failing + QStringLiteral(".png"));
        QStringList frames = {first, second, bad};
        if (failing == QLatin1String("text")) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture\n");
        } else if (failing == QLatin1String("truncated")) {
            QFile::copy(second, bad);
            QFile file(bad);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
        } else if (failing == QLatin1String("small")) {
            saveFrame(dir, failing + QStringLiteral(".png"), texturedRows(39, 0, 200));
            frames = {bad, first};
        } else if (failing == QLatin1String("resized")) {
            saveFrame(dir, failing + QStringLiteral(".png"), texturedRows(120, 80, 199));
        } else if (failing == QLatin1String("unrelated")) {
            saveFrame(dir, failing + QStringLiteral(".png"), texturedRows(120, 0, 200, 9));
        }
        const QString output = dir.filePath(QStringLiteral("out.png"));

        const Run run = runStitch(frames + QStringList{QStringLiteral("-o"), output});
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(bad + QStringLiteral(": ") + message), qPrintable(run.err));
        QVERIFY(!QFile::exists(output));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files), QStringList());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no output") << QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")};
        QTest::newRow("no frames") << QStringList{QStringLiteral("-o"), QStringLiteral("out.png")};
        QTest::newRow("output without a name") << QStringList{QStringLiteral("a.png"), QStringLiteral("-o")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("a.png"), QStringLiteral("-x"),
                                                       QStringLiteral("-o"), QStringLiteral("out.png")};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const Run run = runStitch(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QStringLiteral("Usage: lumisnap stitch")));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StitchCommandTest)
#include "tst_stitch_command.moc"
