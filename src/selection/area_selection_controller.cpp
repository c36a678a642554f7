#include "selection/area_selection_controller.h"

#include "core/capture_error.h"
#include "core/screen_space.h"
#include "selection/area_selection_geometry.h"
#include "selection/area_selection_view.h"
#include "selection/overlay_window.h"

namespace lumisnap {

void AreaSelectionOverlayController::ViewDeleter::operator()(AreaSelectionView *view) const
{
    // A view may be running the input handler that ended the selection.
    view->hide();
    view->deleteLater();
}

AreaSelectionOverlayController::AreaSelectionOverlayController(AreaSelectionRequest request,
                                                               ScreenCaptureService captureService,
                                                               Platform &platform, AlertPresenter &alerts,
                                                               std::chrono::milliseconds startDelay)
    : m_request(std::move(request)), m_captureService(captureService), m_platform(platform), m_alerts(alerts),
      m_startDelay(startDelay)
{
}

AreaSelectionOverlayController::~AreaSelectionOverlayController()
{
    // Torn down by its owner: close everything without reporting back.
    m_hasFinished = true;
    if (m_setupTask)
        m_setupTask->cancel();
    closeWindows();
}

void AreaSelectionOverlayController::begin()
{
    m_setupTask = TaskHandle();
    // Named arguments: GCC 12 destroys a coroutine's temporary arguments twice.
    const QPointer<AreaSelectionOverlayController> self(this);
    const CancellationToken token = m_setupTask->token();
    setUp(self, m_startDelay, token);
}

bool AreaSelectionOverlayController::shouldStopSetup(const CancellationToken &token) const
{
    return token.isCancelled() || m_hasFinished;
}

QCoro::Task<> AreaSelectionOverlayController::setUp(QPointer<AreaSelectionOverlayController> self,
                                                    std::chrono::milliseconds delay, CancellationToken token)
{
    if (!co_await sleepFor(delay, token) || !self)
        co_return;
    const QList<ScreenInfo> screens = self->m_platform.screens();
    const std::function<bool()> shouldStop = [self, token] {
        return !self || self->shouldStopSetup(token);
    };
    Expected<QList<FrozenScreen>> frozen =
        co_await freezeScreens(self->m_captureService, screens, shouldStop);
    if (!self || self->shouldStopSetup(token))
        co_return;
    Expected<void> presented = frozen ? self->presentOverlays(*frozen) : Expected<void>(frozen.error());
    if (presented || token.isCancelled() || self->m_hasFinished)
        co_return;
    AlertPresenter &alerts = self->m_alerts;
    self->finish(); // may release this controller
    alerts.presentError(presented.error());
}

Expected<void> AreaSelectionOverlayController::presentOverlays(const QList<FrozenScreen> &frozen)
{
    // The loupe only reads the frozen pictures, so each serves as its own bitmap: no copy delays
    // the overlays.
    for (const FrozenScreen &screen : frozen) {
        if (screen.image.isNull())
            return CaptureError::emptyCapture;
    }

    const QPointer<AreaSelectionOverlayController> self(this);
    for (const FrozenScreen &screen : frozen) {
        auto *view = new AreaSelectionView(screen.image, screen.image, m_request.instruction);
        view->onCancel = [self] {
            if (self)
                self->finish();
        };
        view->onSelection = [self, screen, view](const QRectF &viewRect) {
            if (self)
                self->handleSelection(viewRectToGlobal(viewRect, QSizeF(view->size()), screen.screen.frame),
                                      screen);
        };
        view->inputTarget = [self](QPointF globalPosition, bool buttonsDown) -> AreaSelectionView * {
            return self ? self->inputTarget(globalPosition, buttonsDown) : nullptr;
        };
        makeOverlayWindow(*view, screen.screen,
                          m_platform.sessionTraits().managedOverlays ? OverlayKind::managed
                                                                     : OverlayKind::unmanaged);
        m_windows.push_back({std::unique_ptr<AreaSelectionView, ViewDeleter>(view), screen});
    }
    QList<std::pair<QWidget *, ScreenInfo>> shown;
    for (const Overlay &overlay : m_windows) {
        overlay.view->show();
        shown.append({overlay.view.get(), overlay.frozen.screen});
    }
    m_placement = std::make_unique<OverlayScreenPlacement>(m_platform, shown);

    // The overlay under the pointer takes the keyboard; the first one when the pointer is on none.
    const QPointF pointer = m_platform.pointerLocation();
    m_keyView = m_windows.front().view.get();
    for (const Overlay &overlay : m_windows) {
        if (frameContains(overlay.frozen.screen.frame, pointer)) {
            m_keyView = overlay.view.get();
            break;
        }
    }
    m_keyView->raise();
    m_keyView->activateWindow();
    m_keyView->setFocus();
    m_grab = std::make_unique<OverlayInputGrab>(*m_keyView);
    if (m_platform.primaryButtonDown())
        watchHeldButton();
    return {};
}

void AreaSelectionOverlayController::watchHeldButton()
{
    m_heldButton.setInterval(heldButtonInterval);
    connect(&m_heldButton, &QTimer::timeout, this, [this] {
        if (m_hasFinished) {
            m_heldButton.stop();
            return;
        }
        if (m_platform.primaryButtonDown())
            return;
        m_heldButton.stop();
        for (const Overlay &overlay : m_windows) {
            if (overlay.view->startPoint())
                return; // a drag the overlays saw begin ends on their own release
        }
        finish(); // may release this controller
    });
    m_heldButton.start();
}

AreaSelectionView *AreaSelectionOverlayController::inputTarget(QPointF globalPosition, bool buttonsDown)
{
    if (buttonsDown) {
        for (const Overlay &overlay : m_windows) {
            if (overlay.view->startPoint())
                return overlay.view.get();
        }
    }
    AreaSelectionView *under = nullptr;
    for (const Overlay &overlay : m_windows) {
        const QRect g = overlay.view->geometry();
        const bool contains = globalPosition.x() >= g.left() && globalPosition.x() < g.left() + g.width() &&
                              globalPosition.y() >= g.top() && globalPosition.y() < g.top() + g.height();
        if (contains && !under)
            under = overlay.view.get();
    }
    if (under) {
        for (const Overlay &overlay : m_windows) {
            if (overlay.view.get() != under)
                overlay.view->pointerLeft();
        }
    }
    return under;
}

QList<AreaSelectionView *> AreaSelectionOverlayController::views() const
{
    QList<AreaSelectionView *> result;
    for (const Overlay &overlay : m_windows)
        result.append(overlay.view.get());
    return result;
}

void AreaSelectionOverlayController::closeWindows()
{
    m_heldButton.stop();
    m_grab.reset();
    m_keyView = nullptr;
    m_windows.clear();
}

void AreaSelectionOverlayController::finish()
{
    if (m_hasFinished)
        return;
    m_hasFinished = true;
    if (m_setupTask) {
        m_setupTask->cancel();
        m_setupTask.reset();
    }
    closeWindows();
    if (m_request.onFinish) {
        const auto onFinish = m_request.onFinish;
        onFinish();
    }
}

void AreaSelectionOverlayController::handleSelection(const QRectF &rect, const FrozenScreen &frozen)
{
    const Expected<QImage> cut =
        ScreenCaptureService::cropFrozenImage(frozen.image, rect, frozen.screen.frame);
    // The store may release this controller when it hears of the end: keep what delivery needs.
    const auto onSelection = m_request.onSelection;
    const auto onRegionSelection = m_request.onRegionSelection;
    AlertPresenter &alerts = m_alerts;
    const QRectF region = selectedRegion(rect, frozen.screen.frame);
    finish();
    if (!cut) {
        alerts.presentError(cut.error());
        return;
    }
    if (onRegionSelection)
        onRegionSelection(region, *cut);
    else if (onSelection)
        onSelection(*cut);
}

std::function<std::unique_ptr<AreaSelectionController>(AreaSelectionRequest, ScreenCaptureService)>
makeAreaSelectionFactory(Platform &platform, AlertPresenter &alerts, std::function<bool()> startedFromMenu)
{
    return [&platform, &alerts, startedFromMenu = std::move(startedFromMenu)](AreaSelectionRequest request,
                                                                              ScreenCaptureService service) {
        using namespace std::chrono_literals;
        const auto delay = !startedFromMenu || startedFromMenu() ? menuCloseDelay : 0ms;
        return std::make_unique<AreaSelectionOverlayController>(std::move(request), service, platform, alerts,
                                                                delay);
    };
}

} // namespace lumisnap
