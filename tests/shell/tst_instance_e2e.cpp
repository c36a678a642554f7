// The program as a user runs it, on a private desktop with a tray host and a session bus of its
// own: one instance per session, the menu's commands from the command line, and no capture lost
// when the program is quit or stopped. A full-screen pattern shown by this test process (another
// program, as the user's screen content is) gives the screen known pixels.

#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <csignal>

using namespace lumisnap::testing;

namespace {

// A session bus of the test's own at a fixed address, which can be stopped and started again as
// a desktop restarts its bus.
class RestartableBus {
public:
    explicit RestartableBus(const QString &folder)
        : m_socket(QDir(folder).filePath(QStringLiteral("bus"))),
          m_address(QStringLiteral("unix:path=") + m_socket)
    {
    }
    ~RestartableBus() { stop(); }

    QString address() const { return m_address; }

    bool start()
    {
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--address=") + m_address});
        return m_daemon.waitForStarted() &&
               waitUntil([&] { return ownerPid(QStringLiteral("org.freedesktop.DBus")) != 0; });
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    // The process that owns `name` on this bus; 0 when none does.
    qint64 ownerPid(const QString &name) const
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                    QStringLiteral("string:") + name});
        if (!send.waitForFinished() || send.exitCode() != 0)
            return 0;
        const QList<QByteArray> words = send.readAllStandardOutput().simplified().split(' ');
        return words.size() >= 2 && words[words.size() - 2] == "uint32" ? words.last().toLongLong() : 0;
    }

private:
    QString m_socket;
    QString m_address;
    QProcess m_daemon;
};

} // namespace

class InstanceEndToEndTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_scratch;
    std::unique_ptr<PatternWindow> m_pattern;
    QImage m_screen;

    // What the X server shows on the whole screen, read by another program.
    QImage rootPixels()
    {
        const QString file = m_scratch.filePath(QStringLiteral("root.png"));
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), file});
        return pixelsOf(QImage(file));
    }

    // The visible windows of the instance (WM_CLASS Lumisnap), as xdotool sees them.
    static QList<QRect> visibleProgramWindows()
    {
        QList<QRect> windows;
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--class"), QStringLiteral("Lumisnap")});
        search.waitForFinished();
        for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
            if (id.isEmpty())
                continue;
            QProcess geometry;
            geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                       QStringLiteral("--shell"), QString::fromLatin1(id)});
            geometry.waitForFinished();
            QHash<QByteArray, int> values;
            for (const QByteArray &line : geometry.readAllStandardOutput().split('\n')) {
                const qsizetype equals = line.indexOf('=');
                if (equals > 0)
                    values.insert(line.left(equals), line.mid(equals + 1).toInt());
            }
            windows << QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                             values.value("HEIGHT"));
        }
        return windows;
    }

    static QStringList visibleWindowsNamed(const QString &title)
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QLatin1Char('^') + title + QLatin1Char('$')});
        search.waitForFinished();
        return QString::fromLatin1(search.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // One PNG in Downloads, with exactly the pixels on screen.
    void verifyOneCaptureOfTheScreen(const LumisnapSession &session)
    {
        const QStringList files = session.waitForFiles(session.downloads(), 1);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QDir(session.downloads()).entryList(QDir::Files).size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        QCOMPARE(saved.size(), m_screen.size());
        QVERIFY(saved == m_screen);
        QVERIFY(saved == rootPixels());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_screen = pattern(screen.size());
        m_pattern = std::make_unique<PatternWindow>(m_screen, Qt::WindowFlags());
        m_pattern->setGeometry(screen);
    }

    // Each test starts with the pattern over the whole screen (a fullscreen window stays above
    // the panel while it has the focus).
    void init()
    {
        if (rootPixels() == m_screen)
            return;
        m_pattern->showFullScreen();
        m_pattern->raise();
        m_pattern->activateWindow();
        QVERIFY(waitUntil([&] { return rootPixels() == m_screen; }));
    }

    void oneInstanceServesTheCommands()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        const qint64 first = session.instancePid();

        const LumisnapSession::Result second = session.run({});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(session.instancePid(), first);

        // Commands reach the one instance; it refuses what it cannot do, with the reason.
        const LumisnapSession::Result tray = session.run({QStringLiteral("tray")});
        QCOMPARE(tray.exitCode, 1);
        QVERIFY2(tray.err.contains("no recent captures"), tray.err.constData());
        QCOMPARE(session.instancePid(), first);

        // Settings opens one window, and the second time the same one.
        QCOMPARE(session.run({QStringLiteral("settings")}).exitCode, 0);
        QStringList settings;
        QVERIFY(waitUntil([&] {
            return (settings = visibleWindowsNamed(QStringLiteral("Lumisnap Settings"))).size() == 1;
        }));
        QCOMPARE(session.run({QStringLiteral("settings")}).exitCode, 0);
        QCOMPARE(visibleWindowsNamed(QStringLiteral("Lumisnap Settings")), settings);
    }

    // A command prints its answer and nothing else, however its process ends: a toolkit warning
    // once came with a few of every ten refusals, from the bus's thread while the process exited.
    void commandsPrintOnlyTheirAnswer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("refused") << QStringLiteral("tray") << 1
                                 << QByteArray("lumisnap: There are no recent captures.\n");
        QTest::newRow("taken") << QStringLiteral("settings") << 0 << QByteArray();
    }

    void commandsPrintOnlyTheirAnswer()
    {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        // The warning came in about one run of seven: forty runs miss it once in a few hundred.
        for (int run = 0; run < 40; ++run) {
            const LumisnapSession::Result result = session.run({command});
            QCOMPARE(result.err, err);
            QCOMPARE(result.exitCode, exitCode);
        }
    }

    // The tray icon opens its menu on a left click too.
    void leftClickOpensTheMenu()
    {
        m_pattern->hide(); // it covers the panel
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        const auto find = [](auto condition) {
            for (const QRect &window : visibleProgramWindows()) {
                if (condition(window))
                    return window;
            }
            return QRect();
        };
        const auto isIcon = [](const QRect &w) {
            return w.width() <= 64 && w.height() <= 64;
        };
        const auto isMenu = [](const QRect &w) {
            return w.height() > 100;
        };
        QRect icon;
        QVERIFY(waitUntil([&] { return (icon = find(isIcon)).isValid(); }));
        QVERIFY(!find(isMenu).isValid());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                         QString::number(icon.center().y()), QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(waitUntil([&] { return find(isMenu).isValid(); }));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(waitUntil([&] { return !find(isMenu).isValid(); }));
    }

    void fullThenQuitSavesTheScreen()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        const LumisnapSession::Result quit = session.run({QStringLiteral("quit")});
        QVERIFY2(quit.exitCode == 0, quit.err.constData());
        QVERIFY(session.waitForInstanceToEnd());
        verifyOneCaptureOfTheScreen(session);
    }

    // No instance runs: the command starts one and runs there; SIGTERM then writes the capture.
    void fullThenTerminateSavesTheScreen()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(!session.instanceIsRunning());
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        const qint64 pid = session.instancePid();
        QVERIFY(pid != 0);
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QVERIFY(session.waitForInstanceToEnd());
        verifyOneCaptureOfTheScreen(session);
    }

    // The instance a command starts cannot run without a display: the command says so.
    void commandWhoseInstanceCannotStart()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QProcessEnvironment environment = session.environment();
        environment.remove(QStringLiteral("DISPLAY"));
        session.setEnvironment(environment);
        const LumisnapSession::Result area = session.run({QStringLiteral("area")});
        QCOMPARE(area.exitCode, 1);
        QVERIFY2(area.err.contains("Lumisnap did not start"), area.err.constData());
        QVERIFY(!session.instanceIsRunning());
    }

    // The session bus is restarted under a running instance: the next command reaches that
    // instance again, and no second one starts.
    void sessionBusRestart()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        RestartableBus bus(session.home());
        QVERIFY(bus.start());
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        session.setEnvironment(environment);
        const QString name = QStringLiteral("io.lumisnap.Lumisnap");

        const LumisnapSession::Result first = session.run({QStringLiteral("full")});
        QVERIFY2(first.exitCode == 0, first.err.constData());
        const qint64 instance = bus.ownerPid(name);
        QVERIFY(instance != 0);
        const auto cleanUp = qScopeGuard([instance] { ::kill(pid_t(instance), SIGKILL); });

        bus.stop();
        QVERIFY(bus.start());
        // (The first capture may still be on its way into the tray.)
        LumisnapSession::Result second;
        QVERIFY(waitUntil([&] {
            second = session.run({QStringLiteral("full")});
            return !second.err.contains("already in progress");
        }));
        QVERIFY2(second.exitCode == 0, second.err.constData());
        QCOMPARE(bus.ownerPid(name), instance);

        const LumisnapSession::Result quit = session.run({QStringLiteral("quit")});
        QVERIFY2(quit.exitCode == 0, quit.err.constData());
        QVERIFY(waitUntil([&] { return ::kill(pid_t(instance), 0) != 0; }));
        QCOMPARE(session.waitForFiles(session.downloads(), 2).size(), 2);
    }

    void quitWithoutAnInstanceStartsNothing()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(!session.instanceIsRunning());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstanceEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance_e2e.moc"
