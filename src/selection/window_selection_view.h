#pragma once

#include "core/platform.h"
#include "selection/window_highlight.h"
#include "selection/window_list.h"
#include "selection/window_selection_timer.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

// The pointer poll that keeps the highlight right when no pointer events arrive.
inline constexpr std::chrono::duration<int, std::ratio<1, 30>> windowPollInterval{1};
// Clicks sooner than this after a view appears select nothing (the click that started the
// selection must not pick the window under it).
inline constexpr std::chrono::milliseconds windowSelectionArmingDelay{200};

// What a view reads from the desktop.
struct WindowSelectionViewEnvironment {
    std::function<QPointF()> pointerLocation;             // global space
    std::function<QList<WindowInfo>()> selectableWindows; // a fresh list, taken at a release
    WindowSelectionTimerFactory makeTimer;
};

// Covers one screen during a window selection: dims it, outlines the window under the pointer
// with a label naming it, and reports the window clicked. The view is the overlay window itself
// when shown as a top-level window.
//
// Without a compositing manager the view cannot be translucent; it is then given the frozen
// image of its screen and draws the dimming and the highlight over it, so that both cases look
// the same.
class WindowSelectionView : public QWidget {
public:
    // `frozenScreen` may be null (drawn translucent over the live screen).
    WindowSelectionView(ScreenInfo hostScreen, QList<WindowInfo> selectableWindows, QImage frozenScreen,
                        WindowSelectionViewEnvironment environment, QWidget *parent = nullptr);
    ~WindowSelectionView() override;

    std::function<void(quint32)> onSelection;
    std::function<void()> onCancel;

    const ScreenInfo &hostScreen() const { return m_hostScreen; }
    const QList<WindowInfo> &selectableWindows() const { return m_selectableWindows; }
    // The image the view draws over; null when it is translucent.
    const QImage &frozenScreen() const { return m_frozenScreen; }
    const std::optional<WindowInfo> &highlightedWindow() const { return m_highlightedWindow; }

    // Highlights the window under `globalPoint`, if it changed.
    void updateHighlight(QPointF globalPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointF globalPoint(QPointF viewPoint) const;
    WindowHighlightLayout highlightLayout(const WindowInfo &window) const;
    QRegion highlightRegion(const std::optional<WindowInfo> &window) const;
    void setHighlightedWindow(std::optional<WindowInfo> window);
    void stopTracking();

    ScreenInfo m_hostScreen;
    QList<WindowInfo> m_selectableWindows;
    QImage m_frozenScreen;
    WindowSelectionViewEnvironment m_environment;
    std::optional<WindowInfo> m_highlightedWindow;
    bool m_isArmedForSelection = false;
    std::unique_ptr<WindowSelectionTimer> m_trackingTimer;
    std::unique_ptr<WindowSelectionTimer> m_armingTimer;
};

} // namespace lumisnap
