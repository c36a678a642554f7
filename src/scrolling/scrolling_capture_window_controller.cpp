#include "scrolling/scrolling_capture_window_controller.h"

#include "capture/screen_capture_service.h"
#include "scrolling/platform_scroll_driver.h"
#include "scrolling/scrolling_capture_layout.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace lumisnap {

Expected<std::unique_ptr<ScrollingCaptureWindowController>>
ScrollingCaptureWindowController::create(ScrollingCaptureRequest request,
                                         std::unique_ptr<ScrollDriver> driver, Platform &platform,
                                         SettingsOpener openAccessibilitySettings)
{
    Expected<std::unique_ptr<ScrollingCaptureModel>> model =
        ScrollingCaptureModel::create(request.firstImage, request.rect, std::move(driver));
    if (!model)
        return model.error();
    std::unique_ptr<ScrollingCaptureWindowController> controller(
        new ScrollingCaptureWindowController(std::move(*model), platform));
    ScrollingCaptureWindowController &c = *controller;

    // The panel: a floating tool window that stays above the target and never takes the focus.
    c.m_panel = std::make_unique<QWidget>(
        nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                     Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    c.m_panel->setWindowTitle(tr("Scrolling Capture"));
    c.m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is never the active window: its help texts show all the same.
    c.m_panel->setAttribute(Qt::WA_AlwaysShowToolTips);
    auto *layout = new QVBoxLayout(c.m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    c.m_controls = new ScrollingCaptureControls(*c.m_model, c.m_panel.get());
    layout->addWidget(c.m_controls);
    c.m_panel->setFixedSize(controlsPanelSize.toSize());
    c.m_panel->installEventFilter(&c);
    c.m_controls->setAccessibilityButtonOffered(bool(openAccessibilitySettings));
    connect(c.m_controls, &ScrollingCaptureControls::accessibilitySettingsRequested, &c,
            [opener = std::move(openAccessibilitySettings)] {
                if (opener)
                    opener();
            });

    const QRect region = globalToQtRect(platform, request.rect);
    const int margin = int(std::lround(outlineMargin));
    const QList<QRect> sides =
        platform.sessionTraits().inputShapesUnreliable
            ? outlineSides(region.size().grownBy(QMargins(margin, margin, margin, margin)))
            : QList<QRect>();
    if (sides.isEmpty())
        c.m_outlines.push_back(std::make_unique<ScrollingOutlineWindow>(region));
    for (const QRect &side : sides)
        c.m_outlines.push_back(std::make_unique<ScrollingOutlineWindow>(region, side));

    c.m_model->setOnEnd([self = QPointer(&c), onEnd = std::move(request.onEnd)](std::optional<QImage> image) {
        if (self) {
            for (const auto &outline : self->m_outlines)
                outline->close();
            self->m_panel->close();
        }
        if (onEnd)
            onEnd(std::move(image));
    });

    QList<QWidget *> windows{c.m_panel.get()};
    for (const auto &outline : c.m_outlines)
        windows.append(outline.get());
    for (QWidget *window : windows) {
        window->winId(); // creates the native window now, to watch when it is exposed
        window->windowHandle()->installEventFilter(&c);
    }
    // A title and a close button, nothing more; the outline lets every click through.
    platform.setClosablePanelHints(quint32(c.m_panel->winId()));
    for (const auto &outline : c.m_outlines)
        platform.makeInputTransparent(quint32(outline->winId()));
    c.place();
    for (const auto &outline : c.m_outlines) {
        outline->show();
        c.placeThroughPlatform(*outline, outline->geometry(), false);
        outline->raise();
    }
    return controller;
}

ScrollingCaptureWindowController::ScrollingCaptureWindowController(
    std::unique_ptr<ScrollingCaptureModel> model, Platform &platform)
    : m_model(std::move(model)), m_platform(platform)
{
}

ScrollingCaptureWindowController::~ScrollingCaptureWindowController()
{
    // The windows go before the rest of the controller: they must not call back into it.
    QList<QWidget *> windows{m_panel.get()};
    for (const auto &outline : m_outlines)
        windows.append(outline.get());
    for (QWidget *window : windows) {
        if (!window)
            continue;
        window->removeEventFilter(this);
        if (window->windowHandle())
            window->windowHandle()->removeEventFilter(this);
    }
}

ScrollingOutlineWindow *ScrollingCaptureWindowController::outlineOf(const QWindow *window) const
{
    for (const auto &outline : m_outlines) {
        if (outline->windowHandle() == window)
            return outline.get();
    }
    return nullptr;
}

void ScrollingCaptureWindowController::place()
{
    const std::optional<ScreenInfo> screen =
        ScreenCaptureService(m_platform).screenContaining(m_model->rect());
    const QRectF visible = screen ? screen->visibleFrame : QRectF(0, 0, 1440, 900);
    m_placedFrameSize = panelFrameSize();
    const QSizeF size(m_placedFrameSize);
    m_panelFrame = QRectF(controlsPanelOrigin(visible, m_model->rect(), size), size);
    const QPoint frameTopLeft = globalToQtRect(m_platform, m_panelFrame).topLeft();
    if (qtKnowsTheFrame()) {
        m_panel->move(frameTopLeft);
    } else {
        // Qt would take a frame position for the panel's own: place the panel inside the frame.
        const QMargins frame = toldFrame();
        m_panel->setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), m_panel->size()));
    }
    placeThroughPlatform(*m_panel, QRect(frameTopLeft, m_placedFrameSize), true);
}

void ScrollingCaptureWindowController::placeThroughPlatform(QWidget &window, const QRect &frame, bool titled)
{
    const double ratio = window.devicePixelRatioF();
    m_platform.placeOwnWindow(quint32(window.winId()),
                              QRect(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)),
                                    QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio))),
                              titled);
}

bool ScrollingCaptureWindowController::qtKnowsTheFrame() const
{
    return m_panel->frameGeometry().size() != m_panel->size();
}

QSize ScrollingCaptureWindowController::panelFrameSize()
{
    if (qtKnowsTheFrame())
        return m_panel->frameGeometry().size();
    const QMargins frame = toldFrame();
    return m_panel->size().grownBy(frame);
}

QMargins ScrollingCaptureWindowController::toldFrame()
{
    // Qt learns the window manager's frame only once the panel is on screen: ask for it, so that
    // the panel goes to its place with its title bar from the start.
    if (!m_frameExtents)
        m_frameExtents = m_platform.frameExtents(quint32(m_panel->winId())).value_or(QMargins());
    const double ratio = m_panel->devicePixelRatioF();
    const auto points = [ratio](int pixels) {
        return int(std::lround(pixels / ratio));
    };
    return QMargins(points(m_frameExtents->left()), points(m_frameExtents->top()),
                    points(m_frameExtents->right()), points(m_frameExtents->bottom()));
}

bool ScrollingCaptureWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Once a window is on screen (exposed: the window manager has it), it leaves the taskbar and
    // goes on every desktop.
    if (auto *window = qobject_cast<QWindow *>(watched)) {
        if (event->type() == QEvent::Expose && window->isExposed() && !m_floating.contains(window)) {
            m_floating.append(window);
            m_platform.setFloatingWindowState(quint32(window->winId()));
            if (ScrollingOutlineWindow *outline = outlineOf(window)) {
                m_platform.makeInputTransparent(quint32(window->winId()));
                placeThroughPlatform(*outline, outline->geometry(), false);
            }
            // The window manager's frame is known now: place the panel again with it.
            if (window == m_panel->windowHandle() && panelFrameSize() != m_placedFrameSize)
                place();
        } else if (event->type() == QEvent::Hide) {
            m_floating.removeAll(window);
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_panel.get()) {
        switch (event->type()) {
        case QEvent::Close:
            // However the panel closes, the capture ends (after the end this does nothing), and
            // the store hears of it once the panel is gone.
            m_panel->hide();
            m_model->cancel();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            // The window manager's frame arrives after the panel is shown: place it again with it.
            if (panelFrameSize() != m_placedFrameSize)
                place();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScrollingCaptureWindowController::showWindow()
{
    // The panel never takes the focus: the target keeps it while the capture runs.
    m_panel->show();
    m_panel->raise();
}

void ScrollingCaptureWindowController::setStatusText(const QString &text)
{
    m_model->setStatus(text);
}

void ScrollingCaptureWindowController::cancel()
{
    m_model->cancel();
}

std::function<Expected<std::unique_ptr<ScrollingCaptureController>>(ScrollingCaptureRequest)>
makeScrollingCaptureFactory(Platform &platform)
{
    return [&platform](
               ScrollingCaptureRequest request) -> Expected<std::unique_ptr<ScrollingCaptureController>> {
        auto driver = std::make_unique<PlatformScrollDriver>(platform, request.rect);
        // An X server either offers synthetic input (XTEST) or not; no desktop has a setting for it.
        ScrollingCaptureWindowController::SettingsOpener opener;
        if (platform.sessionTraits().eventPostingSettingsButton)
            opener = [] {
                return false;
            };
        auto controller = ScrollingCaptureWindowController::create(std::move(request), std::move(driver),
                                                                   platform, std::move(opener));
        if (!controller)
            return controller.error();
        return std::unique_ptr<ScrollingCaptureController>(std::move(*controller));
    };
}

} // namespace lumisnap
