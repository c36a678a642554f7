#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <QList>
#include <QSize>

#include <optional>

namespace lumisnap::testing {

// For tests inside a private Wayland session (scripts/with-wayland), which tells them what runs
// there through the environment.

// The compositor: "sway", "gnome" or "kwin"; empty outside a Wayland session.
QString waylandCompositor();
// Whether the session runs the screenshot portal (with-wayland --no-portal runs none).
bool waylandSessionHasPortal();
// The answer the permission store gives programs on the host for screenshots: "yes", "no" or
// empty when it was left unset.
QString waylandScreenshotPermission();

// The compositor's own picture of the whole screen, as pixels: grim on sway, GNOME Shell's
// screenshot interface (as gnome-screenshot asks it, without the flash) on GNOME,
// org.kde.KWin.ScreenShot2 on KWin (for a test that with-wayland --allow-kwin-screenshot
// names); nullopt when it gives none.
std::optional<QImage> compositorPicture();
// On sway, grim's picture of one output (`grim -o NAME`), at that output's own scale, or of a
// rectangle in the compositor's logical coordinates (`grim -g`), at `scale` pixels per point, or
// at the finest scale of the outputs it meets when `scale` is 0.
std::optional<QImage> compositorPictureOfOutput(const QString &output);
std::optional<QImage> compositorPictureOfRect(const QRect &rect, int scale = 0);
// The command that takes that picture into a file (the file name comes last) on sway and GNOME;
// empty elsewhere.
QStringList compositorPictureCommand();

// The PNG files under `dir` and its folders (sorted), e.g. to find a picture left behind.
QStringList picturesUnder(const QString &dir);

// A window of a native Wayland client: this test's own executable, started again with
// `--native-wayland-window TINT [WxH]` on Qt's Wayland platform, showing pattern(screen size, TINT)
// full screen, or, given a `size`, pattern(size, TINT) in a frameless window of that size placed
// by the compositor. The executable's main() hands that option to runNativeWaylandWindow(). The
// window closes with this object.
class NativeWaylandWindow {
public:
    NativeWaylandWindow(const QString &executable, int tint, QSize size = QSize());
    ~NativeWaylandWindow();
    NativeWaylandWindow(const NativeWaylandWindow &) = delete;
    NativeWaylandWindow &operator=(const NativeWaylandWindow &) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QByteArray log() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
};

// The helper's side: when the arguments ask for a native Wayland window, shows it until standard
// input closes and returns the exit status; nullopt when they do not.
std::optional<int> runNativeWaylandWindow(int &argc, char **argv);

// Input as a user of a GNOME Shell session gives it, through Mutter's remote desktop interface
// (org.gnome.Mutter.RemoteDesktop): keys reach the focused window, native Wayland ones and the
// shell's own dialogs included. Mutter places the pointer absolutely only within a screen cast,
// so the pointer moves relatively. The session ends with this object.
class MutterRemoteInput {
public:
    MutterRemoteInput();
    ~MutterRemoteInput();
    MutterRemoteInput(const MutterRemoteInput &) = delete;
    MutterRemoteInput &operator=(const MutterRemoteInput &) = delete;

    // Whether the session was created and started.
    bool isValid() const { return !m_session.isEmpty(); }
    // Presses and releases the key of X keysym `keysym` while the `modifiers` (keysyms) are held.
    bool key(quint32 keysym, const QList<quint32> &modifiers = {});
    bool movePointerBy(double dx, double dy);
    // Presses and releases a pointer button (a Linux input code: BTN_LEFT is 0x110), or only
    // presses or releases it (a drag).
    bool click(int button = 0x110);
    bool button(bool pressed, int button = 0x110);
    // Turns the vertical wheel by `steps` detents; positive ones scroll the content down.
    bool wheel(int steps);

private:
    bool call(const QString &method, const QVariantList &arguments);
    QString m_session;
};

} // namespace lumisnap::testing
