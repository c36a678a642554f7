#include "selection/window_selection_controller.h"

#include "capture/screen_capture_service.h"
#include "core/capture_error.h"
#include "core/screen_space.h"
#include "selection/frozen_screens.h"
#include "selection/overlay_window.h"
#include "selection/window_selection_view.h"

#include <QElapsedTimer>

namespace lumisnap {

namespace {

// The pixels alone, for comparing two reads of the same place.
QImage plainPixels(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    return out;
}

std::optional<WindowInfo> windowWithId(const QList<WindowInfo> &windows, quint32 id)
{
    for (const WindowInfo &window : windows) {
        if (window.id == id)
            return window;
    }
    return std::nullopt;
}

} // namespace

WindowSelectionOverlayController::WindowSelectionOverlayController(WindowSelectionRequest request,
                                                                   WindowSelectionEnvironment environment)
    : m_request(std::move(request)), m_environment(std::move(environment))
{
}

WindowSelectionOverlayController::~WindowSelectionOverlayController()
{
    m_hasFinished = true;
    m_task.cancel();
    releaseAndHideOverlays();
}

QList<WindowSelectionView *> WindowSelectionOverlayController::windows() const
{
    QList<WindowSelectionView *> views;
    for (const QPointer<WindowSelectionView> &view : m_windows) {
        if (view)
            views.append(view);
    }
    return views;
}

void WindowSelectionOverlayController::begin()
{
    Platform &platform = *m_environment.platform;
    if (platform.sessionTraits().desktopPicksWindow && platform.desktopPictures()) {
        m_task = TaskHandle();
        const QPointer<WindowSelectionOverlayController> self(this);
        const CancellationToken token = m_task.token();
        pickInDesktopDialog(self, token);
        return;
    }
    m_selectableWindows = loadSelectableWindows(platform);
    if (m_selectableWindows.isEmpty()) {
        fail(CaptureError::noWindowSelected);
        return;
    }
    // Where the desktop takes the pictures, the overlays show one taken before them (a full-screen
    // window may hide the others from the compositor's drawing) and the window is cut from it.
    if (platform.isCompositing() && !platform.desktopPictures()) {
        // The overlays are translucent over the live screen.
        QList<FrozenScreen> screens;
        for (const ScreenInfo &screen : platform.screens())
            screens.append({screen, QImage()});
        present(screens);
        return;
    }
    m_task = TaskHandle();
    // Named arguments: GCC 12 destroys a coroutine's temporary arguments twice.
    const QPointer<WindowSelectionOverlayController> self(this);
    const CancellationToken token = m_task.token();
    freezeAndPresent(self, token);
}

QCoro::Task<>
WindowSelectionOverlayController::freezeAndPresent(QPointer<WindowSelectionOverlayController> self,
                                                   CancellationToken token)
{
    if (!co_await sleepFor(self->m_environment.freezeDelay, token) || !self)
        co_return;
    const ScreenCaptureService service(*self->m_environment.platform);
    const QList<ScreenInfo> screens = self->m_environment.platform->screens();
    const std::function<bool()> shouldStop = [self, token] {
        return !self || self->m_hasFinished || token.isCancelled();
    };
    const Expected<QList<FrozenScreen>> frozen = co_await freezeScreens(service, screens, shouldStop);
    if (shouldStop())
        co_return;
    if (!frozen)
        self->fail(frozen.error());
    else
        self->present(*frozen);
}

void WindowSelectionOverlayController::present(const QList<FrozenScreen> &screens)
{
    const QPointer<WindowSelectionOverlayController> self(this);
    Platform *platform = m_environment.platform;
    WindowSelectionViewEnvironment viewEnvironment;
    viewEnvironment.pointerLocation = [platform] {
        return platform->pointerLocation();
    };
    viewEnvironment.selectableWindows = [platform] {
        return loadSelectableWindows(*platform);
    };
    viewEnvironment.makeTimer = m_environment.makeTimer;

    for (const FrozenScreen &screen : screens) {
        auto *view =
            new WindowSelectionView(screen.screen, m_selectableWindows, screen.image, viewEnvironment);
        makeOverlayWindow(*view, screen.screen,
                          platform->sessionTraits().managedOverlays ? OverlayKind::managed
                                                                    : OverlayKind::unmanaged);
        view->onCancel = [self] {
            if (self)
                self->close();
        };
        view->onSelection = [self](quint32 windowNumber) {
            if (self)
                self->select(windowNumber);
        };
        m_windows.append(view);
    }
    QList<std::pair<QWidget *, ScreenInfo>> shown;
    for (const QPointer<WindowSelectionView> &view : std::as_const(m_windows)) {
        view->show();
        shown.append({view.data(), view->hostScreen()});
    }
    m_placement = std::make_unique<OverlayScreenPlacement>(*platform, shown);

    // The overlay under the pointer takes the keyboard and the pointer; the first one when the
    // pointer is on none.
    const QPointF pointer = platform->pointerLocation();
    m_keyWindow = m_windows.first();
    for (const QPointer<WindowSelectionView> &view : std::as_const(m_windows)) {
        if (frameContains(view->hostScreen().frame, pointer)) {
            m_keyWindow = view;
            break;
        }
    }
    // The keyboard is grabbed, not focused: the window that has the focus keeps it, so that it
    // looks as it did (title bar, cursor) when it is captured right after the overlays close.
    m_keyWindow->raise();
    m_keyWindow->setFocus();
    m_grab = std::make_unique<OverlayInputGrab>(*m_keyWindow);
}

void WindowSelectionOverlayController::releaseAndHideOverlays()
{
    m_grab.reset();
    m_keyWindow = nullptr;
    // The views may be running the callback that brought us here: they go on a later turn.
    for (const QPointer<WindowSelectionView> &view : std::as_const(m_windows)) {
        if (!view)
            continue;
        view->onCancel = nullptr;
        view->onSelection = nullptr;
        view->hide();
        view->deleteLater();
    }
    m_windows.clear();
}

void WindowSelectionOverlayController::close()
{
    if (m_hasFinished)
        return;
    m_hasFinished = true;
    m_task.cancel();
    releaseAndHideOverlays();
    const auto onFinish = m_request.onFinish;
    if (onFinish)
        onFinish();
}

void WindowSelectionOverlayController::fail(const Error &error)
{
    // The store may let go of this controller in onFinish: nothing of it is used afterwards.
    AlertPresenter *alerts = m_environment.alerts;
    close();
    if (alerts)
        alerts->presentError(error);
}

void WindowSelectionOverlayController::deliver(quint32 windowNumber)
{
    const auto onSelection = m_request.onSelection;
    close();
    if (onSelection)
        onSelection(windowNumber);
}

void WindowSelectionOverlayController::select(quint32 windowNumber)
{
    if (m_hasFinished || m_isSelecting)
        return;
    m_isSelecting = true;
    Platform &platform = *m_environment.platform;
    if (platform.desktopPictures()) {
        deliverFromPicture(windowNumber);
        return;
    }
    if (platform.isCompositing()) {
        // The window's own contents are captured; the overlays are never part of them.
        releaseAndHideOverlays();
        deliver(windowNumber);
        return;
    }

    // The window will be read from the screen. Remember what lay there before the overlays and
    // what lies there now, then wait until the screen shows the window again.
    QRect rootRect;
    for (const PlatformWindow &window : platform.windows()) {
        if (window.number == windowNumber)
            rootRect = window.bounds;
    }
    QImage before;
    QImage overlay;
    for (const QPointer<WindowSelectionView> &view : std::as_const(m_windows)) {
        const ScreenInfo &screen = view->hostScreen();
        if (!screen.rootGeometry.contains(rootRect.center()) || view->frozenScreen().isNull())
            continue;
        rootRect = rootRect.intersected(screen.rootGeometry);
        before = plainPixels(view->frozenScreen().copy(rootRect.translated(-screen.rootGeometry.topLeft())));
        if (const Expected<QImage> shown = platform.grabRootRect(rootRect))
            overlay = plainPixels(*shown);
        break;
    }
    releaseAndHideOverlays();
    if (before.isNull() || overlay.isNull()) {
        deliver(windowNumber);
        return;
    }
    m_task = TaskHandle();
    const QPointer<WindowSelectionOverlayController> self(this);
    const CancellationToken token = m_task.token();
    deliverWhenRepainted(self, windowNumber, rootRect, before, overlay, token);
}

QCoro::Task<>
WindowSelectionOverlayController::pickInDesktopDialog(QPointer<WindowSelectionOverlayController> self,
                                                      CancellationToken token)
{
    Platform &platform = *self->m_environment.platform;
    const std::optional<ScreenInfo> screen = platform.mainScreen();
    Expected<QImage> picture = co_await platform.desktopPictures()->pictureOfPickedWindow();
    if (!self || self->m_hasFinished || token.isCancelled())
        co_return;
    if (!picture) {
        if (picture.error().is(CancelledError::cancelled))
            self->close();
        else
            self->fail(picture.error());
        co_return;
    }
    // The desktop's picture is in its pixels; the main screen tells how many make a point.
    picture->setDevicePixelRatio(screen ? effectiveScale(screen->backingScale) : 1.0);
    const auto onPicture = self->m_request.onPictureSelection;
    self->close();
    if (onPicture)
        onPicture(0, *picture);
}

void WindowSelectionOverlayController::deliverFromPicture(quint32 windowNumber)
{
    // The window as the overlays showed it: its frame on the screen that holds its centre.
    // Its bounds from the list the overlays highlighted it from.
    std::optional<WindowInfo> picked;
    for (const QPointer<WindowSelectionView> &view : std::as_const(m_windows)) {
        if (view && !picked)
            picked = windowWithId(view->selectableWindows(), windowNumber);
    }
    Expected<QImage> cut = CaptureError::emptyCapture;
    for (const QPointer<WindowSelectionView> &view : std::as_const(m_windows)) {
        if (!picked || !view)
            break;
        const QRectF frame = view->hostScreen().frame;
        if (frameContains(frame, picked->globalBounds.center())) {
            cut = ScreenCaptureService::cropFrozenImage(view->frozenScreen(),
                                                        picked->globalBounds.intersected(frame), frame);
            break;
        }
    }
    const auto onPicture = m_request.onPictureSelection;
    AlertPresenter *alerts = m_environment.alerts;
    if (!cut || !onPicture) {
        close();
        if (alerts)
            alerts->presentError(cut ? Error(CaptureError::emptyCapture) : cut.error());
        return;
    }
    close();
    onPicture(windowNumber, *cut);
}

QCoro::Task<>
WindowSelectionOverlayController::deliverWhenRepainted(QPointer<WindowSelectionOverlayController> self,
                                                       quint32 windowNumber, QRect rootRect, QImage before,
                                                       QImage overlay, CancellationToken token)
{
    Platform &platform = *self->m_environment.platform;
    QElapsedTimer elapsed;
    elapsed.start();
    QImage previous;
    for (;;) {
        const Expected<QImage> grab = platform.grabRootRect(rootRect);
        if (!grab)
            break;
        const QImage now = plainPixels(*grab);
        // Back as it was before the overlays, or no longer the overlay and steady.
        if (now != overlay && (now == before || now == previous))
            break;
        previous = now;
        if (elapsed.elapsed() >= windowRepaintDeadline.count())
            break;
        if (!co_await sleepFor(windowRepaintPollInterval, token) || !self)
            co_return;
    }
    if (self && !token.isCancelled())
        self->deliver(windowNumber);
}

std::function<std::unique_ptr<WindowSelectionController>(WindowSelectionRequest)>
makeWindowSelectionFactory(Platform &platform, AlertPresenter &alerts, std::function<bool()> startedFromMenu)
{
    return [&platform, &alerts, startedFromMenu = std::move(startedFromMenu)](
               WindowSelectionRequest request) -> std::unique_ptr<WindowSelectionController> {
        using namespace std::chrono_literals;
        WindowSelectionEnvironment environment;
        environment.platform = &platform;
        environment.alerts = &alerts;
        environment.freezeDelay = !startedFromMenu || startedFromMenu() ? menuCloseDelay : 0ms;
        return std::make_unique<WindowSelectionOverlayController>(std::move(request), std::move(environment));
    };
}

} // namespace lumisnap
