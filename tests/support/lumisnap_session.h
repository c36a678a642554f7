#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace lumisnap::testing {

// A user's session for end-to-end tests, inside scripts/with-desktop (which provides the X
// display, the tray host and a private session bus): a temporary HOME with its own XDG folders,
// the built program started and driven through its command line as a user would, and waits
// that poll with a deadline.
//
//   LumisnapSession session(LUMISNAP_EXECUTABLE);
//   QVERIFY(session.startInstance());
//   QCOMPARE(session.run({"full"}).exitCode, 0);
//   QCOMPARE(session.waitForFiles(session.downloads(), 1).size(), 1);
//   QCOMPARE(session.run({"quit"}).exitCode, 0);
class LumisnapSession {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{20000};

    explicit LumisnapSession(QString executable);
    ~LumisnapSession(); // ends an instance that is still running

    LumisnapSession(const LumisnapSession &) = delete;
    LumisnapSession &operator=(const LumisnapSession &) = delete;

    bool isValid() const { return m_home.isValid(); }
    QString home() const { return m_home.path(); }
    QString downloads() const; // $HOME/Downloads, where captures are saved
    // The environment every process of the session gets: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
    // XDG_CACHE_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR inside the temporary home, and
    // LUMISNAP_TRAY_NOTICE=0 (no notice window on desktops without a tray host).
    QProcessEnvironment environment() const { return m_environment; }
    // Changes the environment of the processes started from now on (e.g. removes DISPLAY).
    void setEnvironment(const QProcessEnvironment &environment);

    struct Result {
        int exitCode = -1; // -1 when it crashed or missed the deadline
        QByteArray out;
        QByteArray err;
    };
    // Runs `lumisnap ARGUMENTS...` to its end.
    Result run(const QStringList &arguments, std::chrono::milliseconds deadline = defaultDeadline) const;

    // Starts `lumisnap` (the tray program) and waits until it serves the session bus. Its output
    // goes to instanceLog().
    bool startInstance(std::chrono::milliseconds deadline = defaultDeadline);
    // The process that serves the bus, however it was started; 0 when none does.
    qint64 instancePid() const;
    bool instanceIsRunning() const { return instancePid() != 0; }
    // Waits until no process serves the bus and the instance this session started has ended.
    bool waitForInstanceToEnd(std::chrono::milliseconds deadline = defaultDeadline);
    // What the instance started by startInstance() printed so far.
    QByteArray instanceLog() const;

    // Waits until `dir` holds at least `count` files whose names end in `suffix`, and returns
    // them (sorted), or what is there at the deadline.
    QStringList waitForFiles(const QString &dir, int count, const QString &suffix = QStringLiteral(".png"),
                             std::chrono::milliseconds deadline = defaultDeadline) const;

private:
    QString m_executable;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_instance;
};

// Polls `condition` every few milliseconds, serving events in between, until it holds or the
// deadline passes; returns its last value.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds deadline = LumisnapSession::defaultDeadline);

} // namespace lumisnap::testing
