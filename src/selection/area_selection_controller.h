#pragma once

#include "app/capture_controllers.h"
#include "capture/screen_capture_service.h"
#include "core/alert_presenter.h"
#include "core/cancellation.h"
#include "core/platform.h"
#include "selection/frozen_screens.h"
#include "selection/overlay_window.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace lumisnap {

class AreaSelectionView;
class OverlayInputGrab;

// The area selection: freezes every screen, covers each with an overlay showing its frozen
// picture, and lets the user drag a rectangle on any one of them. A large enough rectangle is cut
// out of that screen's frozen picture and delivered; Escape, a click without a drag or a too
// small rectangle cancels. However it ends, `onFinish` runs once, before any delivery, and the
// overlays, the keyboard and the pointer are released. Errors are shown as alerts here.
class AreaSelectionOverlayController : public QObject, public AreaSelectionController {
public:
    // How often a button already held when the overlays came up is looked at until its release.
    static constexpr std::chrono::milliseconds heldButtonInterval{20};

    AreaSelectionOverlayController(AreaSelectionRequest request, ScreenCaptureService captureService,
                                   Platform &platform, AlertPresenter &alerts,
                                   std::chrono::milliseconds startDelay = menuCloseDelay);
    ~AreaSelectionOverlayController() override;

    void begin() override;
    // Ends the selection; safe to call any number of times.
    void finish();
    bool hasFinished() const { return m_hasFinished; }
    std::chrono::milliseconds startDelay() const { return m_startDelay; }

    // A finished drag of `rect` (global space) on `frozen`'s screen, turned into the result.
    void handleSelection(const QRectF &rect, const FrozenScreen &frozen);

    // The overlays, one per screen in the platform's order.
    QList<AreaSelectionView *> views() const;
    // The overlay that holds the keyboard, none before the overlays are up.
    AreaSelectionView *keyView() const { return m_keyView; }

private:
    struct ViewDeleter {
        void operator()(AreaSelectionView *view) const;
    };
    struct Overlay {
        std::unique_ptr<AreaSelectionView, ViewDeleter> view;
        FrozenScreen frozen;
    };

    static QCoro::Task<> setUp(QPointer<AreaSelectionOverlayController> self, std::chrono::milliseconds delay,
                               CancellationToken token);
    bool shouldStopSetup(const CancellationToken &token) const;
    Expected<void> presentOverlays(const QList<FrozenScreen> &frozen);
    // The overlay that handles a pointer event at `globalPosition` (Qt's global coordinates).
    AreaSelectionView *inputTarget(QPointF globalPosition, bool buttonsDown);
    void closeWindows();
    // A button pressed before the overlays came up is released where they may not see it (another
    // program held the pointer): that release, without a start point, cancels.
    void watchHeldButton();

    AreaSelectionRequest m_request;
    ScreenCaptureService m_captureService;
    Platform &m_platform;
    AlertPresenter &m_alerts;
    std::chrono::milliseconds m_startDelay;
    std::vector<Overlay> m_windows;
    std::unique_ptr<OverlayScreenPlacement> m_placement;
    std::optional<TaskHandle> m_setupTask;
    bool m_hasFinished = false;
    AreaSelectionView *m_keyView = nullptr;
    std::unique_ptr<OverlayInputGrab> m_grab;
    QTimer m_heldButton;
};

// The factory the store builds area selections with. A selection waits for the menu to close when
// `startedFromMenu` says it was started from one; otherwise (the command line, a shortcut of the
// desktop) it reads the screens at once.
std::function<std::unique_ptr<AreaSelectionController>(AreaSelectionRequest, ScreenCaptureService)>
makeAreaSelectionFactory(Platform &platform, AlertPresenter &alerts, std::function<bool()> startedFromMenu);

} // namespace lumisnap
