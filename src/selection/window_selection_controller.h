#pragma once

#include "app/capture_controllers.h"
#include "core/alert_presenter.h"
#include "core/cancellation.h"
#include "core/platform.h"
#include "selection/overlay_window.h"
#include "selection/window_list.h"
#include "selection/window_selection_timer.h"
#include "selection/window_selection_view.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace lumisnap {

class OverlayInputGrab;
struct FrozenScreen;

struct WindowSelectionEnvironment {
    Platform *platform = nullptr;
    AlertPresenter *alerts = nullptr;
    WindowSelectionTimerFactory makeTimer = makeEventLoopTimer;
    // Without a compositing manager the screens are frozen first, after this pause, so that a
    // menu that started the selection has gone from the screen.
    std::chrono::milliseconds freezeDelay = menuCloseDelay;
};

// The window selection: an overlay on every screen that highlights the window under the pointer
// and reports the one clicked. The overlays hold the keyboard and the pointer while they are up.
//
// It ends in one of three ways, each with exactly one onFinish: Escape (no selection), a click on
// a window once armed (onFinish, then onSelection), or nothing to select at all (onFinish, then
// an alert, without overlays). A picked window is reported only once the overlays are gone from
// the screen: without a compositing manager, once the screen under the window has been
// repainted, so that a capture of the window never shows an overlay. Where the desktop takes the
// pictures (Platform::desktopPictures), the overlays show one taken before them, and the picked
// window is cut from it (onPictureSelection). Where the desktop picks windows in its own dialog
// (SessionTraits::desktopPicksWindow), that dialog stands in for the overlays, and the picture of
// what the user chose there is delivered (onPictureSelection, with window number 0); closing the
// dialog ends the selection as Escape does.
class WindowSelectionOverlayController : public QObject, public WindowSelectionController {
public:
    WindowSelectionOverlayController(WindowSelectionRequest request, WindowSelectionEnvironment environment);
    // Closes the overlays without reporting anything.
    ~WindowSelectionOverlayController() override;

    void begin() override;
    // Closes the overlays and reports the end (onFinish), once.
    void close();

    // The overlays, one per screen in the platform's order; empty until they are shown.
    QList<WindowSelectionView *> windows() const;
    // The overlay that holds the keyboard and the pointer.
    WindowSelectionView *keyWindow() const { return m_keyWindow; }

private:
    static QCoro::Task<> freezeAndPresent(QPointer<WindowSelectionOverlayController> self,
                                          CancellationToken token);
    static QCoro::Task<> pickInDesktopDialog(QPointer<WindowSelectionOverlayController> self,
                                             CancellationToken token);
    static QCoro::Task<> deliverWhenRepainted(QPointer<WindowSelectionOverlayController> self,
                                              quint32 windowNumber, QRect rootRect, QImage before,
                                              QImage overlay, CancellationToken token);
    void present(const QList<FrozenScreen> &screens);
    void releaseAndHideOverlays();
    void select(quint32 windowNumber);
    void deliver(quint32 windowNumber);
    // Delivers the picked window cut from the picture that the overlays show.
    void deliverFromPicture(quint32 windowNumber);
    void fail(const Error &error);

    WindowSelectionRequest m_request;
    WindowSelectionEnvironment m_environment;
    QList<WindowInfo> m_selectableWindows;
    std::unique_ptr<OverlayScreenPlacement> m_placement;
    QList<QPointer<WindowSelectionView>> m_windows;
    QPointer<WindowSelectionView> m_keyWindow;
    std::unique_ptr<OverlayInputGrab> m_grab;
    TaskHandle m_task;
    bool m_isSelecting = false;
    bool m_hasFinished = false;
};

// Builds the store's window selections on `platform`, with errors shown through `alerts`. Without a
// compositing manager a selection waits for the menu to close before it freezes the screens when
// `startedFromMenu` says it was started from one; otherwise it reads them at once.
std::function<std::unique_ptr<WindowSelectionController>(WindowSelectionRequest)>
makeWindowSelectionFactory(Platform &platform, AlertPresenter &alerts, std::function<bool()> startedFromMenu);

// Without a compositing manager: how often the screen under a picked window is read while it
// repaints, and for how long at most.
inline constexpr std::chrono::milliseconds windowRepaintPollInterval{20};
inline constexpr std::chrono::milliseconds windowRepaintDeadline{1000};

} // namespace lumisnap
