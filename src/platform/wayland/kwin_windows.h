#pragma once

#include "platform/wayland/sway_ipc.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

// A window of KWin's list with the id (a UUID in braces) that KWin's own interfaces name it by.
struct KWinWindow {
    PlatformWindow window;
    QString internalId;
};

// The windows in the JSON that the listing script sends back (kwinWindowListScript), front to
// back: the windows shown on the current virtual desktop by KWin's stacking order, topmost first,
// then the others (minimised ones, those on other desktops), not on screen. Xwayland's windows
// keep their X id as their number; native ones are numbered from their UUID with
// nativeWaylandWindowBit set, so that a window keeps its number for as long as it lives. Normal
// windows and dialogs are on layer 0, everything else (docks, the desktop, notifications, menus)
// on layer 1. None for a reply that is not such a list.
std::optional<QList<KWinWindow>> parseKWinWindows(const QByteArray &json);

// The number that parseKWinWindows gives a native window of that UUID; 0 for a string that is no
// UUID.
quint32 kwinNativeWindowNumber(const QString &internalId);

// How a script run inside KWin sends its answer back: a call of `method` of `interface` at `path`
// of the bus name `service`, with `token` (which tells one run from another) and the answer (two
// strings).
struct KWinScriptReturn {
    QString service;
    QString path;
    QString interface;
    QString method;
    QString token;
    // The JavaScript statement that sends the string `expression` back.
    QString jsCall(const QString &expression) const;
};

// The script that lists KWin's windows and sends the JSON that parseKWinWindows reads.
QString kwinWindowListScript(const KWinScriptReturn &back);
// The script that raises and focuses the window of that UUID; it sends "1" when it did, "0"
// when no such window was found.
QString kwinActivationScript(const KWinScriptReturn &back, const QString &internalId);

// Runs scripts inside KWin (through its org.kde.kwin.Scripting interface, which every program of
// the session may use) and waits for the text that each sends back over the session bus. KWin
// runs a script once: each run loads a new one and unloads it afterwards. Calls block the
// calling thread until the reply comes or the deadline passes; the replies are received on a
// thread of their own, so that the caller's event loop need not run meanwhile.
class KWinScriptRunner {
public:
    explicit KWinScriptRunner(QDBusConnection bus,
                              std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));
    ~KWinScriptRunner();
    KWinScriptRunner(const KWinScriptRunner &) = delete;
    KWinScriptRunner &operator=(const KWinScriptRunner &) = delete;

    // Runs the script that `makeScript` writes for a return address and gives what it sent back.
    // None when KWin refused the script, or no answer came in time.
    std::optional<QString> run(const std::function<QString(const KWinScriptReturn &)> &makeScript);

private:
    class Private;
    std::unique_ptr<Private> d;
};

// KWin's window list, through a script run inside KWin each time it is asked for.
std::unique_ptr<CompositorWindows> makeKWinWindows(QDBusConnection bus);

} // namespace lumisnap
