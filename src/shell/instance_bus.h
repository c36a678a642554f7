#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace lumisnap {

// One running instance per session owns this name on the session bus and serves the menu's
// commands on this object, so that a second `lumisnap`, a desktop's custom shortcut or `gdbus`
// can drive it:
//   gdbus call --session --dest io.lumisnap.Lumisnap --object-path /io/lumisnap/Lumisnap
//              --method io.lumisnap.Lumisnap.CaptureArea
inline constexpr char instanceBusName[] = "io.lumisnap.Lumisnap";
inline constexpr char instanceObjectPath[] = "/io/lumisnap/Lumisnap";
inline constexpr char instanceInterface[] = "io.lumisnap.Lumisnap";
// The error a refused command answers with; its message says why.
inline constexpr char instanceRefusedError[] = "io.lumisnap.Lumisnap.Error.Refused";

// The menu's commands, as the command line and the bus name them.
enum class InstanceCommand {
    captureArea,
    captureWindow,
    captureFullScreen,
    captureScrollingArea,
    showTray,
    openSettings,
    quit,
};

// "area", "window", "full", "scrolling", "tray", "settings", "quit".
QString commandLineName(InstanceCommand command);
std::optional<InstanceCommand> commandFromCommandLineName(const QString &name);
// The bus method: "CaptureArea", ..., "OpenRecentCaptures", "OpenSettings", "Quit".
QString busMethodName(InstanceCommand command);

// The instance's side: runs each command that arrives and answers its caller once the command
// has been taken, or with instanceRefusedError when it was refused.
class InstanceService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.lumisnap.Lumisnap")
public:
    // Called with a command and the function that answers the caller: with no text when the
    // command was taken, with the reason when it was refused. The answer may come later.
    using Reply = std::function<void(std::optional<QString> refusal)>;
    using Handler = std::function<void(InstanceCommand, Reply)>;

    enum class Claim {
        owned,          // this process is the instance
        anotherRunning, // another process owns the name
        failed,         // no session bus, or it refused the name
    };

    InstanceService(QDBusConnection bus, Handler handler, QObject *parent = nullptr);
    ~InstanceService() override;

    // Publishes the object and claims the name. With `waitFor`, a running instance that is on
    // its way out (a restart) is waited for up to that long instead of giving up at once.
    Claim claim(std::optional<std::chrono::milliseconds> waitFor = std::nullopt);
    // Gives the name up and withdraws the object. Answers already sent go out before it.
    void release();
    // Keeps the instance reachable when the session bus goes away and comes back (it was
    // restarted): every `interval` while the connection is lost, connects again through
    // `reconnect` and claims the name anew.
    void stayOnTheBus(std::function<QDBusConnection()> reconnect, std::chrono::milliseconds interval);

public Q_SLOTS:
    Q_SCRIPTABLE void CaptureArea(const QDBusMessage &message);
    Q_SCRIPTABLE void CaptureWindow(const QDBusMessage &message);
    Q_SCRIPTABLE void CaptureFullScreen(const QDBusMessage &message);
    Q_SCRIPTABLE void CaptureScrollingArea(const QDBusMessage &message);
    Q_SCRIPTABLE void OpenRecentCaptures(const QDBusMessage &message);
    Q_SCRIPTABLE void OpenSettings(const QDBusMessage &message);
    Q_SCRIPTABLE void Quit(const QDBusMessage &message);

private:
    void dispatch(InstanceCommand command, const QDBusMessage &message);

    void rejoinTheBus();

    QDBusConnection m_bus;
    Handler m_handler;
    bool m_registered = false;
    std::function<QDBusConnection()> m_reconnect;
};

// The lock one running instance holds for its whole run, a file in the user's runtime folder
// named after the display: a second instance of the same desktop session never runs beside it,
// not even while the session bus is away.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock, waiting up to `waitFor` for a holder to let go; false when it did not.
    // A lock file that cannot be made at all does not keep the program from running (true).
    bool acquire(std::chrono::milliseconds waitFor = std::chrono::milliseconds(0));
    // Whether another process holds it: an instance runs, on the session bus or not.
    static bool isHeld();

private:
    int m_fd = -1;
};

// The caller's side.
struct CommandDelivery {
    enum Result {
        taken,
        refused,     // the instance refused it; `message` says why
        unreachable, // no instance answered; `message` says why
    };
    Result result;
    QString message;
};

// Sends `command` to the running instance and waits for its answer (a quit waits while the
// instance saves the captures, up to ten minutes).
CommandDelivery sendInstanceCommand(const QDBusConnection &bus, InstanceCommand command);

// Whether some process owns the instance name on `bus`.
bool instanceIsRunning(const QDBusConnection &bus);

// Call before the process first uses a bus. Qt's bus thread may still be finishing a call (the
// error reply of a refused command) while the process exits, and looks the reply's types up in
// Qt's type registry then; this makes that registry before the bus thread, so that it is also
// destroyed after it (static objects end in the reverse order of their making).
void prepareTypesForTheBus();

} // namespace lumisnap
