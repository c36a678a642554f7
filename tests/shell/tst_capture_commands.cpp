#include "core/capture_error.h"
#include "core/platform.h"
#include "shell/command_line.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

namespace {

QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x + y) & 0xff));
    }
    return image;
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Two screens side by side; the root window shows a gradient; one window, 0x3a00005, exists.
struct Desktop {
    Desktop()
    {
        platform.screenList = {
            FakePlatform::makeScreen({0, 0}, {300, 200}, 1.0, 1, 200),
            FakePlatform::makeScreen({300, 0}, {160, 120}, 1.0, 2, 200),
        };
        platform.rootImage = gradient({460, 200});
        platform.windowImages.insert(0x3a00005, gradient({50, 40}));
    }

    Outcome run(const QString &command, QStringList arguments)
    {
        for (QString &argument : arguments)
            argument.replace(QLatin1String("DIR"), dir.path());
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int code = command == QLatin1String("full")
                             ? runFullCommand(arguments, {outStream, errStream}, platform)
                             : runWindowCommand(arguments, {outStream, errStream}, platform);
        outStream.flush();
        errStream.flush();
        return {code, out, err};
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    FakePlatform platform;
    QTemporaryDir dir;
};

} // namespace

class CaptureCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A capture is written as a PNG of exactly its pixels.
    void writesTheCapture_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QRect>("rootRect"); // where the pixels come from; null: the window
        QTest::newRow("full: screen under the pointer")
            << "full" << QStringList{"-o", "DIR/a.png"} << QPointF(350, 50) << QRect(300, 80, 160, 120);
        QTest::newRow("full: pointer off screen, main screen")
            << "full" << QStringList{"--output", "DIR/a.png"} << QPointF(-10, -10) << QRect(0, 0, 300, 200);
        QTest::newRow("window: hexadecimal id")
            << "window" << QStringList{"--id", "0x3a00005", "-o", "DIR/a.png"} << QPointF() << QRect();
        QTest::newRow("window: decimal id, output first")
            << "window" << QStringList{"-o", "DIR/a.png", "--id", "60817413"} << QPointF() << QRect();
    }

    void writesTheCapture()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(QPointF, pointer);
        QFETCH(QRect, rootRect);
        Desktop desktop;
        desktop.platform.pointer = pointer;
        const Outcome outcome = desktop.run(command, arguments);
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.err.isEmpty());
        QCOMPARE(desktop.files(), QStringList{QStringLiteral("a.png")});
        const QImage written(desktop.dir.filePath(QStringLiteral("a.png")));
        const QImage expected = rootRect.isNull() ? desktop.platform.windowImages.value(0x3a00005)
                                                  : desktop.platform.rootImage.copy(rootRect);
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
    }

    // Bad arguments give the usage and exit 2; a failed capture gives its message and exits 1.
    // Neither writes anything.
    void failuresWriteNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("access");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString fullUsage = QStringLiteral("Usage: lumisnap full");
        const QString windowUsage = QStringLiteral("Usage: lumisnap window");
        QTest::newRow("full without output") << "full" << QStringList{} << true << 2 << fullUsage;
        QTest::newRow("full, -o without a file") << "full" << QStringList{"-o"} << true << 2 << fullUsage;
        QTest::newRow("full, two outputs")
            << "full" << QStringList{"-o", "DIR/a.png", "-o", "DIR/b.png"} << true << 2 << fullUsage;
        QTest::newRow("full, unknown option")
            << "full" << QStringList{"-o", "DIR/a.png", "--delay", "3"} << true << 2 << fullUsage;
        QTest::newRow("full, window id")
            << "full" << QStringList{"-o", "DIR/a.png", "--id", "5"} << true << 2 << fullUsage;
        QTest::newRow("window without id")
            << "window" << QStringList{"-o", "DIR/a.png"} << true << 2 << windowUsage;
        QTest::newRow("window without output")
            << "window" << QStringList{"--id", "5"} << true << 2 << windowUsage;
        QTest::newRow("window, id not a number")
            << "window" << QStringList{"--id", "xterm", "-o", "DIR/a.png"} << true << 2 << windowUsage;
        QTest::newRow("window, bare 0x")
            << "window" << QStringList{"--id", "0x", "-o", "DIR/a.png"} << true << 2 << windowUsage;
        QTest::newRow("window, id beyond 32 bits")
            << "window" << QStringList{"--id", "0x1ffffffff", "-o", "DIR/a.png"} << true << 2 << windowUsage;
        QTest::newRow("window, negative id")
            << "window" << QStringList{"--id", "-5", "-o", "DIR/a.png"} << true << 2 << windowUsage;
        QTest::newRow("window gone") << "window" << QStringList{"--id", "0x3a00006", "-o", "DIR/a.png"}
                                     << true << 1
                                     << "lumisnap window: The selected window is no longer available.";
        QTest::newRow("full, access denied") << "full" << QStringList{"-o", "DIR/a.png"} << false << 1
                                             << "lumisnap full: Lumisnap needs Screen Recording access.";
        QTest::newRow("full, folder missing")
            << "full" << QStringList{"-o", "DIR/missing/a.png"} << true << 1
            << "lumisnap full: DIR/missing/a.png: No such file or directory\n";
        QTest::newRow("full, unknown suffix")
            << "full" << QStringList{"-o", "DIR/a.xyz"} << true << 1
            << "lumisnap full: DIR/a.xyz: Unknown image format “.xyz”; the name must end in one of: ";
    }

    void failuresWriteNothing()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(bool, access);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        Desktop desktop;
        desktop.platform.screenAccess = access;
        const Outcome outcome = desktop.run(command, arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        message.replace(QLatin1String("DIR"), desktop.dir.path());
        QVERIFY2(outcome.err.startsWith(message), qPrintable(outcome.err));
        QVERIFY(outcome.out.isEmpty());
        QVERIFY(desktop.files().isEmpty());
        QVERIFY(QDir(desktop.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // A refused screen says, after the error, what the desktop in use needs.
    void refusedScreenSaysWhatTheDesktopNeeds()
    {
        Desktop desktop;
        desktop.platform.screenAccess = false;
        desktop.platform.accessAdvice = ScreenAccessAdvice{
            QStringLiteral("Title"), QStringLiteral("Install xdg-desktop-portal-wlr."), {}};
        const Outcome outcome =
            desktop.run(QStringLiteral("full"), {QStringLiteral("-o"), QStringLiteral("DIR/a.png")});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QStringLiteral("lumisnap full: Lumisnap needs Screen Recording access.\n"
                                             "Install xdg-desktop-portal-wlr.\n"));
        QVERIFY(desktop.files().isEmpty());
    }

    // A window that cannot be captured is named for what it is; one the platform cannot tell
    // apart gets the message for a window that went away.
    void windowFailuresSayWhy_data()
    {
        QTest::addColumn<WindowPresence>("presence");
        QTest::addColumn<QString>("message");
        QTest::newRow("never a window")
            << WindowPresence::noSuchWindow << "there is no window with the id 0x2a";
        QTest::newRow("root window") << WindowPresence::rootWindow
                                     << "0x2a is the root window, the whole desktop; use lumisnap full";
        QTest::newRow("minimised") << WindowPresence::notShown
                                   << "window 0x2a is minimised or hidden; show it on screen first";
        QTest::newRow("vanished") << WindowPresence::unknown << "The selected window is no longer available.";
        QTest::newRow("shown a moment later")
            << WindowPresence::shown << "The selected window is no longer available.";
    }

    void windowFailuresSayWhy()
    {
        QFETCH(WindowPresence, presence);
        QFETCH(QString, message);
        Desktop desktop;
        desktop.platform.presences.insert(42, presence);
        const Outcome outcome = desktop.run(QStringLiteral("window"), {"--id", "42", "-o", "DIR/a.png"});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QStringLiteral("lumisnap window: ") + message + QLatin1Char('\n'));
        QVERIFY(desktop.files().isEmpty());
    }

    // The name's suffix picks the format; "-" is standard output, which then gets nothing else.
    void outputFormatsAndStandardOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << "DIR/a.jpg" << QByteArray("jpeg");
        QTest::newRow("webp, upper case") << "DIR/a.WEBP" << QByteArray("webp");
        QTest::newRow("png without a suffix") << "DIR/a" << QByteArray("png");
        QTest::newRow("standard output") << "-" << QByteArray("png");
    }

    void outputFormatsAndStandardOutput()
    {
        QFETCH(QString, output);
        QFETCH(QByteArray, format);
        Desktop desktop;
        desktop.platform.pointer = QPointF(10, 10);
        output.replace(QLatin1String("DIR"), desktop.dir.path());
        const QString file =
            output == QLatin1String("-") ? desktop.dir.filePath(QStringLiteral("stdout")) : output;
        Outcome outcome;
        {
            // Standard output points at a file while the command runs.
            const int saved = ::dup(STDOUT_FILENO);
            const int redirected = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT, 0600);
            if (output == QLatin1String("-"))
                ::dup2(redirected, STDOUT_FILENO);
            outcome = desktop.run(QStringLiteral("full"), {QStringLiteral("-o"), output});
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
            ::close(redirected);
        }
        QCOMPARE(outcome.exitCode, 0);
        const QString report = QStringLiteral("Wrote %1 (300 x 200 pixels)\n").arg(output);
        QCOMPARE(output == QLatin1String("-") ? outcome.err : outcome.out, report);
        QCOMPARE(output == QLatin1String("-") ? outcome.out : outcome.err, QString());
        QImageReader reader(file);
        QCOMPARE(reader.format(), format);
        const QImage written = reader.read();
        QCOMPARE(written.size(), QSize(300, 200));
        if (format == "png")
            QCOMPARE(written.convertToFormat(QImage::Format_RGB32),
                     desktop.platform.rootImage.copy(0, 0, 300, 200).convertToFormat(QImage::Format_RGB32));
    }

    // A failed capture leaves an existing file as it was.
    void failureKeepsAnExistingFile()
    {
        Desktop desktop;
        QFile existing(desktop.dir.filePath(QStringLiteral("a.png")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier");
        existing.close();
        desktop.platform.grabFailure = Error::system(QStringLiteral("BadMatch"));
        const Outcome outcome =
            desktop.run(QStringLiteral("full"), {QStringLiteral("-o"), existing.fileName()});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, QStringLiteral("lumisnap full: BadMatch\n"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("earlier"));
    }
};

QTEST_MAIN(CaptureCommandsTest)
#include "tst_capture_commands.moc"
