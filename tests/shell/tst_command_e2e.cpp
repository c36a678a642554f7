// The built program from the outside: without a display, and one-shot commands writing to
// standard output and naming what a window id is.

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QString err;
};

Result runLumisnap(const QStringList &arguments, bool withDisplay)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!withDisplay) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMISNAP_EXECUTABLE), arguments);
    Result result;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString rootWindowId()
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    xwininfo.waitForFinished();
    const auto match = QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)"))
                           .match(QString::fromLocal8Bit(xwininfo.readAllStandardOutput()));
    return match.captured(1);
}

} // namespace

class CommandEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without a display the tray program and the commands say so and exit 1; nothing aborts.
    void withoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("tray program") << QStringList{};
        QTest::newRow("full") << QStringList{QStringLiteral("full"), QStringLiteral("-o"),
                                             QStringLiteral("DIR/a.png")};
    }

    void withoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        arguments.replaceInStrings(QStringLiteral("DIR"), dir.path());
        const Result result = runLumisnap(arguments, false);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(QLatin1String("lumisnap: Cannot open display")), qPrintable(result.err));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // `-o -` sends the PNG, and nothing else, down standard output; the report goes to stderr.
    void fullScreenToStandardOutput()
    {
        const Result result =
            runLumisnap({QStringLiteral("full"), QStringLiteral("-o"), QStringLiteral("-")}, true);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QStringLiteral("Wrote - (640 x 480 pixels)\n"));
        QByteArray bytes = result.out;
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "png");
        QCOMPARE(reader.read().size(), QSize(640, 480));
    }

    // Started with standard output closed, `-o -` says so instead of writing into whatever file
    // took its number.
    void standardOutputClosed()
    {
        QProcess process;
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" full -o - >&-"),
                       QStringLiteral(LUMISNAP_EXECUTABLE)});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
                 QStringLiteral("lumisnap full: -: standard output is closed\n"));
        QCOMPARE(process.exitCode(), 1);
    }

    void rootWindowIsNamed()
    {
        const QString root = rootWindowId();
        QVERIFY(!root.isEmpty());
        QTemporaryDir dir;
        const Result result = runLumisnap({QStringLiteral("window"), QStringLiteral("--id"), root,
                                           QStringLiteral("-o"), dir.filePath(QStringLiteral("w.png"))},
                                          true);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(
            result.err,
            QStringLiteral("lumisnap window: %1 is the root window, the whole desktop; use lumisnap full\n")
                .arg(root));
    }
};

QTEST_GUILESS_MAIN(CommandEndToEndTest)
#include "tst_command_e2e.moc"
