#pragma once

#include "core/alert_presenter.h"
#include "render/image_export_service.h"
#include "shell/instance_bus.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace lumisnap {

class CaptureStore;
class Platform;
class SettingsWindow;
class TrayMenu;

// The running program: the one store, the tray icon's menu, the settings window (made when first
// opened), and the commands that reach the store from the menu, the command line and the session
// bus. Lives on the main thread for the whole run.
class ApplicationShell : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds autosaveDelay{std::chrono::seconds(30)};
        ImageExportService exportService;
        // Ends the program once quitting has been decided (QCoreApplication::quit in the program).
        std::function<void()> quit;
        // How long a quit waits for a full-screen or window capture that is being taken.
        std::chrono::milliseconds captureWaitOnQuit{std::chrono::seconds(10)};
        // Where captures not saved yet are kept (see CaptureSpool); none keeps them nowhere.
        std::optional<QString> spoolFolder;
    };

    ApplicationShell(Platform &platform, AlertPresenter &alerts, Options options, QObject *parent = nullptr);
    ~ApplicationShell() override;

    CaptureStore &store() const { return *m_store; }
    QMenu &menu() const;
    // The settings window, or none before it is first opened.
    SettingsWindow *settingsWindow() const { return m_settings.get(); }

    // A command from the session bus (or the command line through it). `reply` answers the caller:
    // at once for the captures, the tray and the settings; for a quit, once it is decided. No
    // caller waits on a modal alert: one that is about to be shown answers the caller first,
    // with the alert's reason as the refusal.
    void runCommand(InstanceCommand command, InstanceService::Reply reply);

    // Quit from the menu, the command line or a restart: waits for a capture that is being taken,
    // then runs the quit guard, and quits when it allows. `done` learns whether it did.
    void requestQuit(std::function<void(bool quitting)> done = {});
    // A stop from outside (a signal): cannot be refused. Waits for a capture that is being taken,
    // cancels a scrolling capture, writes every unsaved capture and quits; what could not be
    // written is reported on stderr. A second stop does not wait any more.
    void stopFromOutside();
    // The end of the desktop session: writes every unsaved capture at once and quits.
    void saveForSessionEnd();

    // Brings back the captures kept from an earlier run (once this is the session's instance).
    void restoreKeptCaptures();
    // The process is ending without going back to the event loop (the display connection broke):
    // every unsaved capture is written where it can be, the rest stays kept for the next start;
    // what was not saved is reported on stderr. Needs no display.
    void keepEverythingBeforeExit();

    // Opens the settings window, or brings it forward with every other titled window of ours.
    void openSettings();
    // The desktop says the program became active: reads the screen-access permission again.
    void refreshScreenCaptureAccess();

private:
    struct WaitingCaller;
    class CallerScope;
    // Answers every caller waiting in a CallerScope; called before an alert is shown.
    void answerCallersBeforeAlert(const AlertRequest &alert);

    // A full-screen or window capture is being taken (not an interactive selection).
    bool captureTaskRunning() const;
    // Runs `then` once no capture is being taken, or when waiting has taken too long.
    void afterRunningCapture(std::function<void()> then);
    void writeEverythingAndQuit();
    // requestQuit, with the caller that an alert of the quit guard answers first.
    void requestQuit(std::function<void(bool quitting)> done, std::shared_ptr<WaitingCaller> caller);

    Platform &m_platform;
    Options m_options;
    // The presenter the store and its windows get: answers the waiting callers, then shows.
    std::unique_ptr<AlertPresenter> m_alerts;
    QList<std::shared_ptr<WaitingCaller>> m_waitingCallers;
    std::unique_ptr<CaptureStore> m_store;
    std::unique_ptr<TrayMenu> m_menu;
    std::unique_ptr<SettingsWindow> m_settings;
    bool m_stopping = false;
    // A command from the session bus is starting a capture: no menu of ours has to close first.
    bool m_runningBusCommand = false;
};

} // namespace lumisnap
