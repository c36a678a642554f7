#pragma once

#include "core/platform.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace lumisnap {

// The windows of a compositor that lists them, for a Wayland session: every window it shows,
// native Wayland clients and Xwayland's alike, in the same root coordinates as the screens.
class CompositorWindows {
public:
    virtual ~CompositorWindows() = default;
    // Top-level windows, front to back; none when the compositor did not answer.
    virtual std::optional<QList<PlatformWindow>> windows() = 0;
    // Raises and focuses a window of the list by its number.
    virtual bool activate(quint32 windowNumber) = 0;
    // Whether the compositor leaves the program's own Xwayland windows where they ask to be, so
    // that they need no place().
    virtual bool keepsOwnWindowsWhereAsked() const { return false; }
    // Puts one of the program's own Xwayland windows, floating, at `rootFrame` (its outer edge),
    // with a title bar when `titled` and no border otherwise. False when the compositor does not
    // have the window (yet) or cannot place windows.
    virtual bool place(quint32 windowNumber, const QRect &rootFrame, bool titled)
    {
        (void)windowNumber;
        (void)rootFrame;
        (void)titled;
        return false;
    }
    // Puts each of the program's full-screen windows (X ids) full screen on the output whose
    // logical rectangle is given: a compositor may open them all on the output that has the
    // focus. False while one of them is not known to the compositor yet.
    virtual bool placeFullScreen(const QList<std::pair<quint32, QRect>> &windows)
    {
        Q_UNUSED(windows);
        return true;
    }
};

// Windows of Xwayland keep their X id as their number, so that what the program knows of its own
// X windows still holds; native windows are numbered by the compositor's container id with this
// bit set, which no X id has (X ids use 29 bits).
inline constexpr quint32 nativeWaylandWindowBit = 0x80000000u;

// sway's (and i3's) IPC message types that the program sends.
enum class SwayMessage : quint32 { runCommand = 0, getOutputs = 3, getTree = 4 };

// The commands that put each window (X id) full screen on its output (by name), as one command
// line: every window is moved before any is made full screen, since an output shows one
// full-screen window at a time.
QByteArray swayFullScreenCommands(const QList<std::pair<quint32, QString>> &windows);
// The name of the output with the logical rectangle `rect` in the JSON of sway's GET_OUTPUTS
// reply; empty when none has it.
QString swayOutputAt(const QByteArray &json, const QRect &rect);

// One IPC frame: "i3-ipc", the payload's length and the message type (both 32 bits in the host's
// byte order), then the payload.
QByteArray encodeSwayMessage(SwayMessage type, const QByteArray &payload);

// One frame taken from the front of `buffer` when it holds a whole one: its type and payload.
struct SwayReply {
    quint32 type = 0;
    QByteArray payload;
};
// A whole frame taken from the front of `buffer`; none while more bytes are needed. A buffer
// that does not begin with the magic string is no IPC stream: `malformed` is set then.
std::optional<SwayReply> takeSwayMessage(QByteArray &buffer, bool *malformed = nullptr);

// A window of sway's tree with the container id that commands name it by.
struct SwayWindow {
    PlatformWindow window;
    qint64 containerId = 0;
};

// The windows in the JSON of sway's GET_TREE reply, front to back: on each workspace full-screen
// windows first, then floating ones (topmost first), then tiled ones; windows on workspaces that
// are not shown come last, not on screen. Bounds include borders and a title bar of its own; the
// owner is the app id (Wayland) or WM_CLASS class (Xwayland). Empty for a reply that is not a tree.
QList<SwayWindow> parseSwayTree(const QByteArray &json);

// sway's IPC on the socket at `socketPath` (SWAYSOCK), one request at a time, each answered
// within `deadline` or failed.
class SwayIpc {
public:
    explicit SwayIpc(QString socketPath,
                     std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));
    ~SwayIpc();
    SwayIpc(const SwayIpc &) = delete;
    SwayIpc &operator=(const SwayIpc &) = delete;
    // The reply's payload; none when sway did not answer in time.
    std::optional<QByteArray> request(SwayMessage type, const QByteArray &payload = {});

private:
    bool ensureConnected();
    void disconnect();

    QString m_socketPath;
    std::chrono::milliseconds m_deadline;
    int m_socket = -1; // a connected Unix socket, or -1
    QByteArray m_buffer;
};

// sway's window list through its IPC; none when `socketPath` is empty.
std::unique_ptr<CompositorWindows> makeSwayWindows(const QString &socketPath);

} // namespace lumisnap
