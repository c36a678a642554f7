// What each command line does: start the tray program, send a menu command to the running
// instance, run a one-shot capture, or print help, the version or a usage error.

#include "shell/command_line.h"
#include "support/fake_platform.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

namespace {

struct Run {
    CommandLineOutcome outcome;
    QList<InstanceCommand> sent;
    int platformsOpened = 0;
    QString out;
    QString err;
};

Run run(const QStringList &arguments)
{
    Run result;
    QTextStream out(&result.out), err(&result.err);
    const CommandLineServices services{
        [&result]() -> Expected<std::unique_ptr<Platform>> {
            ++result.platformsOpened;
            auto platform = std::make_unique<FakePlatform>();
            platform->screenList = {FakePlatform::makeScreen({0, 0}, {64, 48}, 1.0, 1, 48)};
            platform->rootImage = QImage(64, 48, QImage::Format_RGB32);
            platform->rootImage.fill(Qt::darkCyan);
            return std::unique_ptr<Platform>(std::move(platform));
        },
        [&result](InstanceCommand command, CommandStreams) {
            result.sent << command;
            return 7; // whatever the instance's answer makes of it
        },
    };
    result.outcome = runCommandLine(arguments, {out, err}, services);
    out.flush();
    err.flush();
    return result;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dispatch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("expected"); // exit code; -1: start the tray, -2: take over
        QTest::addColumn<QList<InstanceCommand>>("sent");
        QTest::addColumn<QString>("output"); // a line the output holds

        const QList<InstanceCommand> none;
        QTest::newRow("no command") << QStringList{} << -1 << none << QString();
        QTest::newRow("restart") << QStringList{"--take-over"} << -2 << none << QString();
        const std::pair<const char *, InstanceCommand> commands[] = {
            {"area", InstanceCommand::captureArea},
            {"window", InstanceCommand::captureWindow},
            {"full", InstanceCommand::captureFullScreen},
            {"scrolling", InstanceCommand::captureScrollingArea},
            {"tray", InstanceCommand::showTray},
            {"settings", InstanceCommand::openSettings},
            {"quit", InstanceCommand::quit},
        };
        for (const auto &[name, command] : commands)
            QTest::newRow(name) << QStringList{QString::fromLatin1(name)} << 7
                                << QList<InstanceCommand>{command} << QString();
        QTest::newRow("help") << QStringList{"--help"} << 0 << none << "Usage: lumisnap [COMMAND]";
        QTest::newRow("help after a command") << QStringList{"area", "-h"} << 0 << none << "  quit ";
        QTest::newRow("version") << QStringList{"-v"} << 0 << none << "lumisnap ";
        QTest::newRow("unknown command") << QStringList{"bogus"} << 2 << none << "unknown command \"bogus\"";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << none << "bogus";
        QTest::newRow("command with arguments")
            << QStringList{"quit", "now"} << 2 << none << "takes no arguments";
        QTest::newRow("take-over with a command")
            << QStringList{"--take-over", "area"} << 2 << none << "--take-over";
        QTest::newRow("one-shot full without a file") << QStringList{"full", "-o"} << 2 << none << "Usage";
    }

    void dispatch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, expected);
        QFETCH(QList<InstanceCommand>, sent);
        QFETCH(QString, output);
        const Run result = run(arguments);
        if (expected < 0) {
            QVERIFY(std::holds_alternative<StartTrayProgram>(result.outcome));
            QCOMPARE(std::get<StartTrayProgram>(result.outcome).takeOver, expected == -2);
        } else {
            QVERIFY(std::holds_alternative<int>(result.outcome));
            QCOMPARE(std::get<int>(result.outcome), expected);
        }
        QCOMPARE(result.sent, sent);
        const QString printed = result.out + result.err;
        QVERIFY2(printed.contains(output), qPrintable(printed));
        // Usage errors go to stderr, help and version to stdout.
        if (expected == 0)
            QVERIFY(result.err.isEmpty());
        if (expected == 2)
            QVERIFY(result.out.isEmpty());
    }

    void versionIsTheProgramsVersion()
    {
        const Run result = run({QStringLiteral("--version")});
        QVERIFY(QRegularExpression(QStringLiteral("^lumisnap \\d+\\.\\d+\\.\\d+\\n$"))
                    .match(result.out)
                    .hasMatch());
    }

    // `full` and `window` with options are the one-shot captures: a file, no instance.
    void oneShotCapturesStayOneShot()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shot.png"));
        const Run result = run({QStringLiteral("full"), QStringLiteral("-o"), file});
        QCOMPARE(std::get<int>(result.outcome), 0);
        QVERIFY(result.sent.isEmpty());
        QCOMPARE(result.platformsOpened, 1);
        QCOMPARE(QImage(file).size(), QSize(64, 48));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
