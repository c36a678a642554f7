#include "shell/command_line.h"
#include "textured_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file that is nothing but a valid header claiming `size` and the start of its pixel data:
// any attempt to decode it fails, so a command that reports its size instead has not decoded it.
QString saveHeaderOnly(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QByteArray ihdr("IHDR");
    for (const int value : {size.width(), size.height()}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char(value >> shift));
    }
    ihdr.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    png.append(ihdr);
    const quint32 crc = crc32(ihdr);
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char(crc >> shift));
    png.append("\x00\x00\x10\x00IDAT\x78\x01", 10); // 4 KiB of compressed pixels announced, 2 there
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// The page with its left columns in a colour that is all but transparent.
QImage withFaintColumns(const QImage &page)
{
    QImage image = page.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgba(200, 17, 99, 1));
    }
    return image;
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
        QTest::newRow("missing file") << QStringLiteral("missing")
                                      << QStringLiteral("cannot read the image (No such file or directory)");
        QTest::newRow("not an image") << QStringLiteral("text") << QStringLiteral("cannot read the image");
        QTest::newRow("truncated image")
            << QStringLiteral("truncated") << QStringLiteral("cannot read the image");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("is a folder, not an image");
        QTest::newRow("the current folder")
            << QStringLiteral(".") << QStringLiteral("is a folder, not an image");
        // Opening a pipe that nobody writes to would wait for ever.
        QTest::newRow("a pipe without a writer")
            << QStringLiteral("fifo")
            << QStringLiteral("is a pipe; frames must be image files, which are read twice");
        QTest::newRow("first frame too small")
            << QStringLiteral("small") << QStringLiteral("the frame is 39 x 200 pixels, too small to stitch");
        QTest::newRow("another size")
            << QStringLiteral("resized")
            << QStringLiteral("the frame is 120 x 199 pixels but the first is 120 x 200 "
                              "pixels; all frames must have one size");
        QTest::newRow("unrelated frame")
            << QStringLiteral("unrelated")
            << QStringLiteral("does not overlap the frame before it; each frame must "
                              "repeat some rows of the one before");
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
        if (failing == QLatin1String(".")) {
            bad = failing;
            frames = {first, second, bad};
        } else if (failing == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(failing + QStringLiteral(".png")));
        } else if (failing == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
        } else if (failing == QLatin1String("text")) {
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

    // Every frame's size is read from its header before any frame is decoded: a frame of
    // another size or a first frame over the pixel limit fails the command even when an
    // earlier frame would not decode.
    void framesAreMeasuredBeforeAnyIsDecoded_data()
    {
        QTest::addColumn<QSize>("firstSize");
        QTest::addColumn<QSize>("lastSize");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("another size after an undecodable frame")
            << QSize(120, 200) << QSize(120, 199) << "last"
            << "the frame is 120 x 199 pixels but the first is 120 x 200 pixels; all frames must have one "
               "size";
        // Said as this command's limit, not as the scrolling capture panel's.
        QTest::newRow("first frame over the limit")
            << QSize(6000, 6000) << QSize(6000, 6000) << "first"
            << "the frame is 6000 x 6000 pixels, more than the 32000000 pixels a stitched image may have";
        QTest::newRow("beyond what an image can hold")
            << QSize(1 << 30, 1 << 30) << QSize(120, 200) << "first"
            << "cannot read the image";
    }

    void framesAreMeasuredBeforeAnyIsDecoded()
    {
        QFETCH(QSize, firstSize);
        QFETCH(QSize, lastSize);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QStringList frames = {saveHeaderOnly(dir, QStringLiteral("first.png"), firstSize),
                                    saveHeaderOnly(dir, QStringLiteral("middle.png"), firstSize),
                                    saveHeaderOnly(dir, QStringLiteral("last.png"), lastSize)};
        const QString output = dir.filePath(QStringLiteral("out.png"));
        const Run run = runStitch(frames + QStringList{QStringLiteral("-o"), output});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("lumisnap stitch: ") + dir.filePath(failing + ".png: ") +
                                    message),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(output));
    }

    // Colours of nearly transparent pixels come out as they went in.
    void keepsStraightAlpha()
    {
        QTemporaryDir dir;
        QStringList arguments;
        for (const int top : {0, 90, 170})
            arguments << saveFrame(dir, QStringLiteral("%1.png").arg(top),
                                   withFaintColumns(texturedRows(100, top, 200)));
        const QString output = dir.filePath(QStringLiteral("page.png"));
        const Run run = runStitch(arguments + QStringList{QStringLiteral("-o"), output});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(QImage(output).convertToFormat(QImage::Format_ARGB32),
                 withFaintColumns(texturedRows(100, 0, 370)));
    }

    // An output that is one of the frames is refused, however it is named, and the frame stays.
    void refusesToOverwriteAFrame_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("same path") << "DIR/b.png";
        QTest::newRow("another spelling") << "DIR/./sub/../b.png";
        QTest::newRow("symbolic link") << "DIR/link.png";
        QTest::newRow("hard link") << "DIR/hard.png";
    }

    void refusesToOverwriteAFrame()
    {
        QFETCH(QString, output);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString a = saveFrame(dir, QStringLiteral("a.png"), texturedRows(120, 0, 200));
        const QString b = saveFrame(dir, QStringLiteral("b.png"), texturedRows(120, 50, 200));
        QVERIFY(QFile::link(b, dir.filePath(QStringLiteral("link.png"))));
        QVERIFY(::link(QFile::encodeName(b).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("hard.png"))).constData()) == 0);
        QFile frame(b);
        QVERIFY(frame.open(QIODevice::ReadOnly));
        const QByteArray before = frame.readAll();
        frame.close();
        output.replace(QLatin1String("DIR"), dir.path());

        const Run run = runStitch({a, b, QStringLiteral("-o"), output});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QStringLiteral("lumisnap stitch: %1: is the frame %2; the output must be another file\n")
                     .arg(output, b));
        QVERIFY(frame.open(QIODevice::ReadOnly));
        QCOMPARE(frame.readAll(), before);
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
