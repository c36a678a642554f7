#pragma once

#include "app/capture_controllers.h"
#include "tray/capture_tray_item_view.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace lumisnap {

class CaptureStore;
class CaptureTrayView;
class FloatingPanel;

// Owns the tray window: a floating panel sized to the number of captures, parked in the
// bottom-left corner of the main screen's visible area until the user drags it elsewhere; from
// then on its top-left corner stays where the user left it. Only the user's own drags of the
// tray's background are reported through `onMove`. A move by anyone else (the window manager
// placing the window again when it is shown, for example) is undone, and a parked tray follows
// the visible area when panels come, go or change.
class CaptureTrayWindowController : public QObject, public CaptureTrayController {
    Q_OBJECT
public:
    CaptureTrayWindowController(CaptureStore &store, std::function<void()> onMove, TrayClock clock);
    ~CaptureTrayWindowController() override;

    void refitWindow() override;
    void showWindow() override;
    void closeWindow() override;

    FloatingPanel &window() const { return *m_window; }
    CaptureTrayView &view() const { return *m_view; }
    // The window's frame in the global space.
    QRectF frame() const;
    bool hasCompletedInitialPlacement() const { return m_hasCompletedInitialPlacement; }
    bool isProgrammaticMove() const { return m_isProgrammaticMove; }
    bool userMovedTray() const { return m_userMovedTray; }
    // The screens or the area that panels leave free changed: a parked tray goes to its place
    // in the new visible area.
    void visibleAreaChanged();

private:
    std::optional<QRectF> mainVisibleFrame() const;
    void placeAtDefaultPosition(bool force);
    void setFrameProgrammatically(const QRectF &frame);
    void windowDidMove(bool byUser);
    void restorePlace();

    CaptureStore &m_store;
    std::function<void()> m_onMove;
    bool m_hasCompletedInitialPlacement = false;
    bool m_isProgrammaticMove = false;
    bool m_userMovedTray = false;
    // Where the tray belongs (global space): its last place set by the controller or the user.
    QRectF m_place;
    bool m_restoreQueued = false;
    // Moves undone since the controller last placed the tray: a window manager that insists wins.
    int m_restores = 0;
    std::unique_ptr<FloatingPanel> m_window;
    CaptureTrayView *m_view;
};

// The tray factory the shell hands to the store. `clock` drives the countdown rings (the
// system clock when empty).
std::function<std::unique_ptr<CaptureTrayController>(CaptureStore &, std::function<void()>)>
makeCaptureTrayFactory(TrayClock clock = {});

} // namespace lumisnap
