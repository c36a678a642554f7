// The X server dies under the running program, with unsaved captures and the editor open: the
// program ends (Qt's X11 plugin exits), yet every capture is saved, or kept and brought back at
// the next start.
#include "png_check.h"
#include "support/lumisnap_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace lumisnap::testing;

namespace {

// An X server of the test's own, so that killing it leaves the test's desktop alone.
class DoomedServer {
public:
    DoomedServer()
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // exec: the process started is the server itself.
        m_server.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>'%1' 2>/dev/null")
                 .arg(m_dir.filePath(QStringLiteral("display")))});
        m_server.waitForStarted();
        waitUntil([this] {
            QFile file(m_dir.filePath(QStringLiteral("display")));
            m_display = file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
            return !m_display.isEmpty() || m_server.state() == QProcess::NotRunning;
        });
    }
    ~DoomedServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    QString display() const
    {
        return m_display.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(m_display);
    }
    void kill()
    {
        ::kill(pid_t(m_server.processId()), SIGKILL);
        m_server.waitForFinished();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QByteArray m_display;
};

// Runs xdotool on `display`; its standard output.
QByteArray xdotoolOn(const QString &display, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

std::optional<QPoint> windowPosition(const QString &display, const QString &name)
{
    const QByteArray window = xdotoolOn(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), name})
                                  .split('\n')
                                  .value(0);
    if (window.isEmpty())
        return std::nullopt;
    const QByteArray shell = xdotoolOn(display, {QStringLiteral("getwindowgeometry"),
                                                 QStringLiteral("--shell"), QString::fromLatin1(window)});
    int x = -1, y = -1;
    for (const QByteArray &line : shell.split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    return x < 0 || y < 0 ? std::nullopt : std::optional<QPoint>(QPoint(x, y));
}

QStringList completePngs(const QString &folder)
{
    QStringList result;
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
        if (isCompletePngFile(file.filePath()))
            result << file.fileName();
        else
            qWarning("cut short: %s", qPrintable(file.filePath()));
    }
    return result;
}

} // namespace

class DisplayLossTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Downloads writable: both captures end up there. Downloads blocked: both stay kept, and the
    // next instance brings them back and saves them under the time they were taken.
    void capturesOutliveTheDisplay_data()
    {
        QTest::addColumn<bool>("downloadsWritable");
        QTest::newRow("saved") << true;
        QTest::newRow("kept for the next start") << false;
    }

    void capturesOutliveTheDisplay()
    {
        QFETCH(bool, downloadsWritable);
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.isValid());
        const QString spool = session.home() + QStringLiteral("/.local/state/lumisnap");
        if (!downloadsWritable) {
            QFile blocker(session.downloads());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        DoomedServer server;
        QVERIFY(!server.display().isEmpty());
        QProcessEnvironment environment = session.environment();
        const QString ownDisplay = environment.value(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), server.display());
        session.setEnvironment(environment);
        QVERIFY(session.startInstance());

        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        QVERIFY(waitUntil(
            [&] { return QDir(spool).entryList({QStringLiteral("*.png")}, QDir::Files).size() == 1; }));
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        QCOMPARE(session.waitForFiles(spool, 2).size(), 2);

        // Edit on the newest capture's card; the editor opens.
        std::optional<QPoint> tray;
        QVERIFY(waitUntil([&] {
            return (tray = windowPosition(server.display(), QStringLiteral("^Lumisnap$"))).has_value();
        }));
        const QPoint edit = *tray + QPoint(10 + 28, 10 + 125);
        QVERIFY(waitUntil(
            [&] {
                xdotoolOn(server.display(),
                          {QStringLiteral("mousemove"), QString::number(edit.x()), QString::number(edit.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
                return windowPosition(server.display(), QStringLiteral("Annotate Capture")).has_value();
            },
            std::chrono::seconds(10)));

        server.kill();
        QVERIFY(session.waitForInstanceToEnd());
        QVERIFY2(session.instanceLog().contains("The X11 connection broke"),
                 session.instanceLog().constData());

        if (downloadsWritable) {
            QCOMPARE(completePngs(session.downloads()).size(), 2);
            QVERIFY(completePngs(spool).isEmpty());
            return;
        }
        QCOMPARE(completePngs(spool).size(), 2);
        QVERIFY2(session.instanceLog().contains("it stays in"), session.instanceLog().constData());

        // The next start, on a display that works, with Downloads usable again.
        QVERIFY(QFile::remove(session.downloads()));
        environment.insert(QStringLiteral("DISPLAY"), ownDisplay);
        session.setEnvironment(environment);
        QVERIFY(session.startInstance());
        QCOMPARE(session.run({QStringLiteral("tray")}).exitCode, 0); // there are recent captures
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
        QCOMPARE(completePngs(session.downloads()).size(), 2);
        QVERIFY(completePngs(spool).isEmpty());
    }
};

QTEST_MAIN(DisplayLossTest)
#include "tst_spool_display_loss.moc"
