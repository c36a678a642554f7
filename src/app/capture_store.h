#pragma once

#include "app/autosave.h"
#include "app/capture_controllers.h"
#include "app/capture_spool.h"
#include "app/screen_access.h"
#include "capture/screen_capture_service.h"
#include "core/alert_presenter.h"
#include "core/capture_item.h"
#include "core/error.h"
#include "core/platform.h"
#include "render/image_export_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumisnap {

// The one coordinator of the program: the recent captures (newest first), whether the screen may
// be read, the capture commands from the menu through their selection steps to a new capture,
// the autosave of every capture, and every window a capture opens. Lives on the main thread.
//
// Observable fields notify on every assignment, even of an equal value. Every callback and task
// the store hands out holds it weakly and does nothing once it is gone.
class CaptureStore : public QObject {
    Q_OBJECT
public:
    CaptureStore(ImageExportService exportService, AlertPresenter &alerts,
                 std::chrono::milliseconds autosaveDelay, Platform &platform,
                 CaptureControllerFactories factories = {}, QObject *parent = nullptr);
    ~CaptureStore() override;

    // --- Observable state ----------------------------------------------------------------------
    const QList<std::shared_ptr<CaptureItem>> &items() const { return m_items; }
    void setItems(const QList<std::shared_ptr<CaptureItem>> &items);

    bool hasScreenCaptureAccess() const { return m_screenAccess.hasAccess(); }
    void setHasScreenCaptureAccess(bool access) { m_screenAccess.setHasAccess(access); }

    // A capture command is in progress; new commands are refused.
    bool isCapturing() const { return m_isCapturing; }

    // --- Fixed configuration and services ------------------------------------------------------
    std::chrono::milliseconds autosaveDelay() const { return m_autosave.delay(); }
    const ScreenCaptureService &captureService() const { return m_captureService; }
    const ImageExportService &exportService() const { return m_autosave.exportService(); }
    Autosave &autosave() { return m_autosave; }
    Platform &platform() const { return m_platform; }
    // A modal alert with the error's description; the store may be gone when this returns.
    void presentError(const Error &error) const;
    // A modal alert; returns the index of the button chosen.
    int showAlert(const AlertRequest &alert) const;
    // How the program quits once the quit guard has allowed it (the shell sets this).
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // The arguments a restart starts the new instance with (the shell sets this).
    void setRelaunchArguments(QStringList arguments) { m_relaunchArguments = std::move(arguments); }
    // How long a full-screen capture waits before it reads the screen: menuCloseDelay unless set.
    void setFullScreenDelay(std::chrono::milliseconds delay) { m_fullScreenDelay = delay; }

    // --- Controllers (none while not running) --------------------------------------------------
    CaptureTrayController *trayController() const { return m_trayController.get(); }
    AreaSelectionController *areaSelectionController() const { return m_areaSelectionController.get(); }
    WindowSelectionController *windowSelectionController() const { return m_windowSelectionController.get(); }
    ScrollingCaptureController *scrollingController() const { return m_scrollingController.get(); }

    // --- Commands (from the menu; each returns at once) ----------------------------------------
    void captureArea();
    void captureWindow();
    void captureFullScreen();
    void captureScrollingArea();
    void showTray();

    // --- Screen access (see ScreenAccess) -------------------------------------------------------
    ScreenAccess &screenAccess() { return m_screenAccess; }
    bool ensureScreenCaptureAccess() { return m_screenAccess.ensure(); }
    void requestScreenCaptureAccess() { m_screenAccess.request(); }
    bool didRequestScreenCaptureAccessThisLaunch() const { return m_screenAccess.didRequestThisLaunch(); }
    void showScreenRecordingAlert() { m_screenAccess.showAlert(); }
    bool openScreenRecordingSettings() { return m_screenAccess.openSettings(); }

    // --- Flow steps ----------------------------------------------------------------------------
    // The first screen whose frame holds the pointer.
    std::optional<ScreenInfo> screenUnderPointer() const;
    // A new capture at the front of the list; shows the tray and starts its autosave countdown.
    void addCapture(const QImage &image);
    void captureSelectedWindow(quint32 windowNumber);
    void startScrollingCapture(const QImage &image, const QRectF &rect);
    void finishScrollingCapture(const std::optional<QImage> &image);

    // --- The spool of captures not saved yet ----------------------------------------------------
    // From now on every new capture is kept in `spool` until it is saved or dismissed; a spool
    // write that fails is shown.
    void useSpool(std::unique_ptr<CaptureSpool> spool);
    CaptureSpool *spool() const { return m_spool.get(); }
    // Brings back the captures the spool holds (from an earlier run), with their own time, and
    // starts their countdowns. Captures that cannot be read are shown as an error.
    void restoreSpooledCaptures();
    // Everything that needs saving is written where it can be, without alerts, and the spool
    // holds the rest: for an end that leaves no time to ask (the display is gone). Returns the
    // captures that are only in the spool, one line each.
    QStringList keepEverythingBeforeExit();

    // --- Autosave (see Autosave) ----------------------------------------------------------------
    void scheduleAutosave(const std::shared_ptr<CaptureItem> &item) { m_autosave.schedule(item); }
    // The user moved the tray: every pending countdown stops.
    void pauseAutosavesForTrayMove() { m_autosave.pauseForTrayMove(m_items); }
    bool saveItem(CaptureItem &item) { return m_autosave.save(item); }

    // --- Item actions (from the tray and the editor) -------------------------------------------
    // Puts the rendered image on the clipboard.
    void copyItem(CaptureItem &item);
    // Opens the item's editor, or brings it forward; pauses a running countdown.
    void editItem(const std::shared_ptr<CaptureItem> &item);
    // Pins the rendered image to the screen in a floating panel of its own.
    void pinItem(CaptureItem &item);
    // Removes the item from the recent captures; a saved file stays.
    void dismissItem(CaptureItem &item);
    // The size of a pinned panel for an image of `imageSize` points: the longer side at most
    // 520, never scaled up, at least 80 by 60.
    static QSizeF pinnedPanelSize(QSizeF imageSize);

    AnnotationWindowController *editorController(const QUuid &itemId) const;
    const std::vector<std::unique_ptr<PinnedShotController>> &pinnedControllers() const
    {
        return m_pinnedControllers;
    }

    // --- Quitting ------------------------------------------------------------------------------
    // The quit guard: false (with the reason on screen) during a scrolling capture or when a save
    // fails; otherwise every unsaved capture has been written and the program may quit.
    bool prepareForTermination();
    // A stop that cannot be refused (a signal, the end of the session): a running scrolling
    // capture is cancelled and every unsaved capture written, without alerts. Returns one line
    // per capture that could not be saved, with its state and the reason.
    QStringList saveEverythingForForcedQuit();
    // Starts a new instance of the program and quits, once the quit guard allows it.
    void restartApplication();
Q_SIGNALS:
    void itemsChanged();
    void hasScreenCaptureAccessChanged();
    void isCapturingChanged();

private:
    void setIsCapturing(bool capturing);
    // Puts the item at the front of the list, keeps it in the spool and follows its edits there.
    void insertItem(const std::shared_ptr<CaptureItem> &item);
    void spoolWriteFailed(const Error &error);
    // The area and scrolling commands: the area selection, delivering to onSelection or, with
    // onRegionSelection set, to that.
    void selectArea(AreaSelectionRequest request);
    static QCoro::Task<> runRestart(QPointer<CaptureStore> self);
    // Releases a controller that may still be running the callback that asked for its release:
    // it is destroyed on the next turn of the event loop.
    template <typename T> void release(std::unique_ptr<T> &controller);

    static QCoro::Task<> runFullScreenCapture(QPointer<CaptureStore> self, ScreenCaptureService service,
                                              std::optional<QRectF> frame, std::chrono::milliseconds delay,
                                              CancellationToken token);
    static QCoro::Task<> runWindowCapture(QPointer<CaptureStore> self, ScreenCaptureService service,
                                          quint32 windowNumber, CancellationToken token);
    // The area selection of the area or scrolling command has ended, however it ended.
    void areaSelectionFinished();
    // The end of a full-screen or window capture: the new item or the error, then not capturing.
    void finishCapture(const Expected<QImage> &image);

    Platform &m_platform;
    CaptureControllerFactories m_factories;

    QList<std::shared_ptr<CaptureItem>> m_items;
    ScreenAccess m_screenAccess;
    bool m_isCapturing = false;
    std::chrono::milliseconds m_fullScreenDelay = menuCloseDelay;
    AlertPresenter &m_alerts;
    std::function<void()> m_quit;
    QStringList m_relaunchArguments;
    const ScreenCaptureService m_captureService;
    Autosave m_autosave;
    std::unique_ptr<CaptureSpool> m_spool;
    bool m_spoolAlertShowing = false;
    std::unique_ptr<CaptureTrayController> m_trayController;
    std::map<QUuid, std::unique_ptr<AnnotationWindowController>> m_editorControllers;
    std::vector<std::unique_ptr<PinnedShotController>> m_pinnedControllers;
    std::unique_ptr<AreaSelectionController> m_areaSelectionController;
    std::unique_ptr<WindowSelectionController> m_windowSelectionController;
    std::unique_ptr<ScrollingCaptureController> m_scrollingController;

    // The running full-screen or window capture task, cancelled when the store goes away.
    TaskHandle m_captureTask;
    std::vector<std::shared_ptr<void>> m_releasedControllers;
};

} // namespace lumisnap
