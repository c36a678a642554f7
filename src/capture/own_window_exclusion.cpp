#include "capture/own_window_exclusion.h"

#include "core/cancellation.h"
#include "core/logging.h"
#include "core/screen_space.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <functional>

namespace lumisnap {

QRect OwnWindowExclusion::rootFrame(const QWindow &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return window.frameGeometry();
    return qtToRootRect(window.frameGeometry(), screen->geometry(), screen->devicePixelRatio());
}

bool OwnWindowExclusion::covers(const QWindow &window, const QRect &rootRect)
{
    if (!rootFrame(window).intersects(rootRect))
        return false;
    // A shaped window (an outline around a region) shows only its shape.
    const QRegion shape = window.mask();
    if (shape.isEmpty())
        return true;
    const QScreen *screen = window.screen();
    const QPoint origin = window.geometry().topLeft();
    return std::any_of(shape.begin(), shape.end(), [&](const QRect &part) {
        const QRect qtRect = part.translated(origin);
        const QRect root =
            screen ? qtToRootRect(qtRect, screen->geometry(), screen->devicePixelRatio()) : qtRect;
        return root.intersects(rootRect);
    });
}

std::vector<QWindow *> ownWindowsMeeting(const QRect &rootRect, quint32 keep)
{
    std::vector<QWindow *> covering;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return covering;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
            continue;
        if (keep != 0 && window->winId() == keep)
            continue;
        if (OwnWindowExclusion::covers(*window, rootRect))
            covering.push_back(window);
    }
    return covering;
}

OwnWindowExclusion::OwnWindowExclusion(const QRect &rootRect, const Platform &platform, quint32 keep)
{
    std::vector<QWindow *> covering = ownWindowsMeeting(rootRect, keep);
    if (covering.empty())
        return;

    // Order back to front by the window manager's stacking; windows it does not list (override
    // redirect: menus, tooltips) sit above managed ones.
    const QList<PlatformWindow> stacking = platform.windows(); // front to back
    auto depth = [&stacking](const QWindow *window) {
        for (qsizetype i = 0; i < stacking.size(); ++i) {
            if (stacking.at(i).number == window->winId())
                return i;
        }
        return qsizetype(-1);
    };
    std::stable_sort(covering.begin(), covering.end(),
                     [&](const QWindow *a, const QWindow *b) { return depth(a) > depth(b); });

    m_focusWindow = QGuiApplication::focusWindow();
    for (QWindow *window : covering) {
        m_hidden.push_back({window, window->geometry()});
        m_hiddenFrames.append(rootFrame(*window));
        if (depth(window) >= 0)
            m_hiddenManaged.append(quint32(window->winId()));
        window->setVisible(false);
    }
}

OwnWindowExclusion::~OwnWindowExclusion()
{
    for (const HiddenWindow &hidden : m_hidden) {
        if (!hidden.window)
            continue;
        // An explicit position is placed where it says rather than where the window manager
        // would put a new window.
        hidden.window->setGeometry(hidden.geometry);
        hidden.window->setVisible(true);
    }
    if (m_focusWindow && m_focusWindow->isVisible() && !m_hidden.empty())
        m_focusWindow->requestActivate();
}

QCoro::Task<Expected<QImage>> grabWhenSettled(Platform &platform, QRect rootRect,
                                              QList<quint32> managedWindows, UncoveredAreas uncovered)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto withinDeadline = [&elapsed] {
        return elapsed.elapsed() < settleDeadline.count();
    };
    auto stillListed = [&] {
        const QList<PlatformWindow> listed = platform.windows();
        return std::any_of(listed.begin(), listed.end(),
                           [&](const PlatformWindow &w) { return managedWindows.contains(w.number); });
    };
    do {
        co_await sleepFor(settleInterval);
    } while (withinDeadline() && !managedWindows.isEmpty() && stillListed());

    auto repainted = [&uncovered](const QImage &image) {
        return uncovered.before.size() != image.size() ||
               std::all_of(uncovered.areas.begin(), uncovered.areas.end(), [&](const QRect &area) {
                   return image.copy(area) != uncovered.before.copy(area);
               });
    };
    qCDebug(logCapture) << "hidden windows withdrawn after" << elapsed.elapsed()
                        << "ms; waiting for the area under"
                        << "them to repaint, at most until" << settleDeadline.count() << "ms";
    Expected<QImage> previous = platform.grabRootRect(rootRect);
    while (previous && withinDeadline()) {
        co_await sleepFor(settleInterval);
        Expected<QImage> next = platform.grabRootRect(rootRect);
        if (!next || (*next == *previous && repainted(*next)))
            co_return next;
        previous = std::move(next);
    }
    qCDebug(logCapture) << "the screen did not settle within" << settleDeadline.count()
                        << "ms; taking the last grab";
    co_return previous;
}

namespace {

PaintingHold &paintingHold()
{
    static PaintingHold hold;
    return hold;
}

// Own windows drawn fully transparent by the compositing manager while this lives, their
// painting held so that what they show cannot change under the grab's eyes.
class TransparentWindows {
public:
    TransparentWindows(Platform &platform, const std::vector<QWindow *> &windows) : m_platform(platform)
    {
        const PaintingHold &hold = paintingHold();
        for (QWindow *window : windows)
            m_entries.push_back({window, window->opacity(), hold ? hold(*window) : std::function<void()>()});
    }
    void makeTransparent()
    {
        for (const Entry &entry : m_entries) {
            if (entry.window)
                m_platform.setWindowOpacity(quint32(entry.window->winId()), 0.0);
        }
    }
    ~TransparentWindows()
    {
        for (const Entry &entry : m_entries) {
            if (entry.window)
                m_platform.setWindowOpacity(quint32(entry.window->winId()), entry.opacity);
            if (entry.releasePainting)
                entry.releasePainting();
        }
    }

private:
    struct Entry {
        QPointer<QWindow> window;
        double opacity;
        std::function<void()> releasePainting;
    };
    Platform &m_platform;
    std::vector<Entry> m_entries;
};

// The grab with the windows transparent, or none when the screen did not change where they are
// (the compositing manager ignores window opacity).
QCoro::Task<std::optional<Expected<QImage>>> grabWithTransparentWindows(Platform &platform, QRect rootRect,
                                                                        std::vector<QWindow *> windows)
{
    TransparentWindows transparent(platform, windows);
    // What the windows show now, frozen.
    struct Covered {
        QRect rect;
        QImage before;
    };
    std::vector<Covered> covered;
    for (QWindow *window : windows) {
        const QRect rect = OwnWindowExclusion::rootFrame(*window).intersected(rootRect);
        Expected<QImage> before = platform.grabRootRect(rect);
        if (!before)
            co_return std::optional<Expected<QImage>>(before.error());
        covered.push_back({rect, std::move(*before)});
    }
    transparent.makeTransparent();

    QElapsedTimer elapsed;
    elapsed.start();
    auto redrawn = [&] {
        return std::all_of(covered.begin(), covered.end(), [&](const Covered &c) {
            const Expected<QImage> now = platform.grabRootRect(c.rect);
            return !now || *now != c.before;
        });
    };
    do {
        co_await sleepFor(settleInterval);
        if (redrawn())
            co_return std::optional<Expected<QImage>>(platform.grabRootRect(rootRect));
    } while (elapsed.elapsed() < transparencyDeadline.count());
    qCDebug(logCapture) << "the compositing manager did not redraw the transparent windows within"
                        << transparencyDeadline.count() << "ms";
    co_return std::nullopt;
}

// A picture that the desktop takes shows whatever the compositor shows: own windows in the way
// are hidden, and the picture is asked for once the window manager has let go of them.
QCoro::Task<Expected<QImage>> cutWithoutOwnWindows(Platform &platform, DesktopPictures &pictures,
                                                   QRect rootRect)
{
    const OwnWindowExclusion exclusion(rootRect, platform);
    if (exclusion.hidAnyWindow()) {
        // The unmap requests leave now rather than at the event loop's next turn.
        QGuiApplication::sync();
        const QList<quint32> &managed = exclusion.hiddenManagedWindows();
        auto stillListed = [&] {
            const QList<PlatformWindow> listed = platform.windows();
            return std::any_of(listed.begin(), listed.end(),
                               [&](const PlatformWindow &w) { return managed.contains(w.number); });
        };
        QElapsedTimer elapsed;
        elapsed.start();
        while (!managed.isEmpty() && stillListed() && elapsed.elapsed() < settleDeadline.count())
            co_await sleepFor(settleInterval);
    }
    co_return co_await pictures.cutFromNewPicture(rootRect);
}

// Grabs `rootRect` once the program's windows that meet it (but `keep`) are hidden and the screen
// has settled without them, or, given `grab`, returns what that grabs then; the windows come back
// afterwards.
QCoro::Task<Expected<QImage>> grabWithOwnWindowsHidden(Platform &platform, QRect rootRect, quint32 keep = 0,
                                                       std::function<Expected<QImage>()> grab = {})
{
    // What our windows show there now, to tell when the clients below them have repainted.
    const Expected<QImage> shown = platform.grabRootRect(rootRect);
    const OwnWindowExclusion exclusion(rootRect, platform, keep);
    UncoveredAreas uncovered;
    if (shown) {
        uncovered.before = *shown;
        for (const QRect &frame : exclusion.hiddenFrames()) {
            if (const QRect area = frame.intersected(rootRect).translated(-rootRect.topLeft());
                !area.isEmpty())
                uncovered.areas.append(area);
        }
    }
    Expected<QImage> settled =
        co_await grabWhenSettled(platform, rootRect, exclusion.hiddenManagedWindows(), std::move(uncovered));
    co_return grab ? grab() : std::move(settled);
}

} // namespace

QCoro::Task<Expected<QImage>> grabWithoutOwnWindows(Platform &platform, QRect rootRect,
                                                    IncomingImage *incoming)
{
    if (DesktopPictures *pictures = platform.desktopPictures())
        co_return co_await cutWithoutOwnWindows(platform, *pictures, rootRect);
    const std::vector<QWindow *> covering = ownWindowsMeeting(rootRect);
    qCDebug(logCapture) << "grab" << rootRect << "of the screen:" << covering.size() << "own windows over it"
                        << (platform.isCompositing() ? "(compositing)" : "(no compositing manager)");
    if (covering.empty())
        co_return incoming ? platform.grabRootRectIncrementally(rootRect, *incoming)
                           : platform.grabRootRect(rootRect);
    if (platform.isCompositing()) {
        qCDebug(logCapture) << "making the own windows transparent for the grab";
        if (std::optional<Expected<QImage>> grabbed =
                co_await grabWithTransparentWindows(platform, rootRect, covering))
            co_return std::move(*grabbed);
    }
    qCDebug(logCapture) << "hiding the own windows for the grab";
    co_return co_await grabWithOwnWindowsHidden(platform, rootRect);
}

QCoro::Task<Expected<QImage>> grabWindowWithoutOwnWindows(Platform &platform, quint32 windowNumber,
                                                          QRect rootFrame)
{
    // Only what is on screen can be covered.
    QRect onScreen;
    for (const ScreenInfo &screen : platform.screens())
        onScreen |= screen.rootGeometry.intersected(rootFrame);
    // Where the desktop takes the pictures, the window is what it shows of the window.
    if (DesktopPictures *pictures = platform.desktopPictures(); pictures && !onScreen.isEmpty())
        co_return co_await cutWithoutOwnWindows(platform, *pictures, onScreen);
    if (platform.isCompositing() || onScreen.isEmpty() || ownWindowsMeeting(onScreen, windowNumber).empty())
        co_return platform.grabWindow(windowNumber);
    // The settled frame only tells when the screen shows the window without them.
    co_return co_await grabWithOwnWindowsHidden(platform, onScreen, windowNumber, [&platform, windowNumber] {
        return platform.grabWindow(windowNumber);
    });
}

void setPaintingHold(PaintingHold hold)
{
    paintingHold() = std::move(hold);
}

} // namespace lumisnap
