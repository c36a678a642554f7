#pragma once

#include "core/alert_presenter.h"
#include "core/platform.h"

#include <QHash>
#include <QList>

#include <functional>

namespace lumisnap::testing {

// A scripted desktop. Tests set the public fields to describe screens, pointer, windows, pixels
// and permission answers, and read the recorded fields to see what the code under test asked
// of the desktop.
class FakePlatform : public Platform, private DesktopPictures {
public:
    // --- Script ---
    QList<ScreenInfo> screenList;
    int mainScreenIndex = 0; // -1: no main screen
    QPointF pointer;
    QPoint rootPointer;
    bool buttonDown = false; // the primary button, wherever it was pressed
    mutable int buttonQueries = 0;
    bool screenAccess = true;
    bool screenAccessAfterRequest = true; // what requestScreenCaptureAccess grants
    bool eventAccess = true;
    bool eventAccessAfterRequest = true; // what requestEventPostingAccess grants
    QString eventAdvice;                 // eventPostingAdvice's answer
    bool activateAnswer = true;          // false: the window to activate is gone
    // When set, every postWheelClicks fails with it.
    std::optional<Error> wheelFailure;
    // Runs after the clicks were posted (the pointer is at the click point), e.g. to move it as a user.
    std::function<void()> onPostWheelClicks;
    bool compositing = false;

    // The whole root window's pixels: grabRootRect cuts from it (transparent outside).
    QImage rootImage;
    // When set, every grabRootRect fails with it.
    std::optional<Error> grabFailure;
    QHash<quint32, QImage> windowImages;      // grabWindow answers; a missing number is unavailable
    QHash<quint32, WindowPresence> presences; // windowPresence answers; unknown when missing
    QList<PlatformWindow> windowList;         // front to back
    qint32 pid = 4242;
    QList<bool> openUrlAnswers; // consumed in order; true when empty
    // screenAccessAdvice's answer; the X11 server's when unset.
    std::optional<ScreenAccessAdvice> accessAdvice;
    SessionTraits traits;
    // Runs at the start of every grabRootRect, e.g. to look at the windows or change rootImage.
    std::function<void()> onGrabRootRect;
    // Whether screen pixels come as pictures that the desktop takes (Platform::desktopPictures),
    // each cut from rootImage as grabRootRect cuts it.
    bool desktopTakesPictures = false;
    // What the desktop's own window pick (DesktopPictures::pictureOfPickedWindow) answers.
    Expected<QImage> pickedWindow = QImage();
    int windowPicks = 0;

    // --- Record ---
    int preflightCalls = 0;
    int requestCalls = 0;
    int eventRequestCalls = 0;
    int endEventPostingCalls = 0;
    QList<QRect> grabbedRects;
    QList<QRect> picturedRects; // cut from pictures of the desktop
    QList<quint32> grabbedWindows;
    QList<QUrl> openedUrls;
    QList<quint32> activatedWindows;
    QList<quint32> floatingWindows;
    struct Opacity {
        quint32 window;
        double opacity;
    };
    QList<Opacity> windowOpacities; // in the order set
    struct Wheel {
        QPoint at;
        int clicks;
    };
    QList<Wheel> wheels;
    QList<QPoint> warps;
    QList<QStringList> relaunches;
    int openSettingsCalls = 0;

    // Convenience: a screen of `size` points at `origin` (global space) with the given scale,
    // its root geometry derived from a primary screen of height `primaryHeight` points.
    static ScreenInfo makeScreen(QPointF origin, QSizeF size, double scale, quint32 number,
                                 double primaryHeight);
    // A screen with both geometries given, for desktops whose screens differ in scale or whose
    // tops do not line up; named FAKE-<number> when it has a number, its visible frame the frame.
    static ScreenInfo makeScreen(QRectF frame, QRect rootGeometry, double scale = 1.0,
                                 std::optional<quint32> number = std::nullopt);

    QList<ScreenInfo> screens() const override { return screenList; }
    std::optional<ScreenInfo> mainScreen() const override;
    QPointF pointerLocation() const override { return pointer; }
    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;
    Expected<QImage> grabRootRect(const QRect &rootRect) override;
    Expected<QImage> grabWindow(quint32 windowNumber) override;
    DesktopPictures *desktopPictures() override { return desktopTakesPictures ? this : nullptr; }
    ScreenAccessAdvice screenAccessAdvice() const override
    {
        return accessAdvice ? *accessAdvice : Platform::screenAccessAdvice();
    }
    bool openScreenAccessSettings() override
    {
        ++openSettingsCalls;
        return true;
    }
    SessionTraits sessionTraits() const override { return traits; }
    bool isCompositing() const override { return compositing; }
    WindowPresence windowPresence(quint32 windowNumber) const override
    {
        return presences.value(windowNumber, WindowPresence::unknown);
    }
    QList<PlatformWindow> windows() const override { return windowList; }
    qint32 processId() const override { return pid; }
    bool activateWindow(quint32 windowNumber) override;
    void setFloatingWindowState(quint32 windowNumber) override { floatingWindows.append(windowNumber); }
    void setWindowOpacity(quint32 windowNumber, double opacity) override
    {
        windowOpacities.append({windowNumber, opacity});
    }
    bool preflightEventPostingAccess() override { return eventAccess; }
    bool requestEventPostingAccess(std::function<void()> granted) override;
    QString eventPostingAdvice() const override { return eventAdvice; }
    void endEventPosting() override { ++endEventPostingCalls; }
    Expected<void> postWheelClicks(const QPoint &rootPoint, int clicks) override;
    QPoint pointerRootPosition() const override { return rootPointer; }
    bool primaryButtonDown() const override
    {
        ++buttonQueries;
        return buttonDown;
    }
    void warpPointer(const QPoint &rootPoint) override;
    bool openUrl(const QUrl &url) override;
    bool relaunch(const QStringList &arguments) override;

private:
    QCoro::Task<Expected<QImage>> cutFromNewPicture(QRect rootRect) override;
    QCoro::Task<Expected<QImage>> pictureOfPickedWindow() override;
};

// Records every alert and answers with a scripted button.
class RecordingAlertPresenter : public AlertPresenter {
public:
    int answer = 0; // index of the button the "user" picks
    QList<AlertRequest> alerts;
    // The messages of the alerts, in order (errors show their description as the message).
    QStringList messages() const;

    int showAlert(const AlertRequest &alert) override;
};

} // namespace lumisnap::testing
