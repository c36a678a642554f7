#include "tray/capture_tray_window_controller.h"

#include "app/capture_store.h"
#include "core/screen_space.h"
#include "tray/capture_tray_view.h"
#include "tray/floating_panel.h"
#include "tray/tray_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace lumisnap {

CaptureTrayWindowController::CaptureTrayWindowController(CaptureStore &store, std::function<void()> onMove,
                                                         TrayClock clock)
    : m_store(store), m_onMove(std::move(onMove))
{
    if (!clock)
        clock = [] {
            return QDateTime::currentDateTime();
        };
    m_window = std::make_unique<FloatingPanel>(store.platform(), trayMetrics::cornerRadius,
                                               FloatingPanel::Focus::never);
    m_window->setWindowTitle(QStringLiteral("Lumisnap"));
    m_view = new CaptureTrayView(store, std::move(clock), m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_window->onMoved = [this](QPoint, QPoint, bool byUser) {
        windowDidMove(byUser);
    };
    // Panels that start after the program, or change, move the visible area.
    auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this,
                &CaptureTrayWindowController::visibleAreaChanged);
        connect(screen, &QScreen::geometryChanged, this, &CaptureTrayWindowController::visibleAreaChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        visibleAreaChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &CaptureTrayWindowController::visibleAreaChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this,
            &CaptureTrayWindowController::visibleAreaChanged);

    placeAtDefaultPosition(true);
    // Moves caused by creating and placing the window arrive before this runs.
    QTimer::singleShot(0, this, [this] { m_hasCompletedInitialPlacement = true; });
}

CaptureTrayWindowController::~CaptureTrayWindowController() = default;

std::optional<QRectF> CaptureTrayWindowController::mainVisibleFrame() const
{
    if (const std::optional<ScreenInfo> screen = m_store.platform().mainScreen())
        return screen->visibleFrame;
    return std::nullopt;
}

QRectF CaptureTrayWindowController::frame() const
{
    return globalRectFromQtWindow(m_window->geometry(), m_store.platform().screens());
}

void CaptureTrayWindowController::placeAtDefaultPosition(bool force)
{
    if (!force && m_userMovedTray)
        return;
    setFrameProgrammatically(parkedTrayFrame(m_store.items().size(), mainVisibleFrame()));
}

void CaptureTrayWindowController::setFrameProgrammatically(const QRectF &frame)
{
    m_isProgrammaticMove = true;
    m_place = frame;
    m_window->endUserMove();
    m_window->setPlacedGeometry(qtWindowRectFromGlobal(frame, m_store.platform().screens()));
    m_view->setTranslucent(m_window->isCompositing());
    if (m_window->isVisible())
        m_window->repaint();
    QTimer::singleShot(0, this, [this] { m_isProgrammaticMove = false; });
}

void CaptureTrayWindowController::refitWindow()
{
    m_restores = 0;
    const QSizeF size = traySize(m_store.items().size(), mainVisibleFrame());
    if (m_userMovedTray)
        setFrameProgrammatically(frameKeepingTopLeft(m_place, size));
    else
        placeAtDefaultPosition(true);
}

void CaptureTrayWindowController::showWindow()
{
    m_window->show();
    m_view->setTranslucent(m_window->isCompositing());
}

void CaptureTrayWindowController::closeWindow()
{
    m_window->hide();
}

void CaptureTrayWindowController::visibleAreaChanged()
{
    if (m_userMovedTray)
        return;
    m_restores = 0;
    const QRectF parked = parkedTrayFrame(m_store.items().size(), mainVisibleFrame());
    if (parked != m_place)
        setFrameProgrammatically(parked);
}

void CaptureTrayWindowController::windowDidMove(bool byUser)
{
    if (m_isProgrammaticMove)
        return;
    if (byUser && m_hasCompletedInitialPlacement) {
        m_userMovedTray = true;
        m_place = frame();
        m_restores = 0;
        if (m_onMove)
            m_onMove();
        return;
    }
    // Not the user's: back to its place once the window manager is done with it.
    if (!m_restoreQueued && m_restores < 3) {
        m_restoreQueued = true;
        QTimer::singleShot(0, this, &CaptureTrayWindowController::restorePlace);
    }
}

void CaptureTrayWindowController::restorePlace()
{
    m_restoreQueued = false;
    if (m_window->isUserMoving() ||
        m_window->geometry() == qtWindowRectFromGlobal(m_place, m_store.platform().screens()))
        return;
    ++m_restores;
    setFrameProgrammatically(m_place);
}

std::function<std::unique_ptr<CaptureTrayController>(CaptureStore &, std::function<void()>)>
makeCaptureTrayFactory(TrayClock clock)
{
    return [clock = std::move(clock)](
               CaptureStore &store, std::function<void()> onMove) -> std::unique_ptr<CaptureTrayController> {
        return std::make_unique<CaptureTrayWindowController>(store, std::move(onMove), clock);
    };
}

} // namespace lumisnap
