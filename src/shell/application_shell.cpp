#include "shell/application_shell.h"

#include "app/capture_store.h"
#include "core/capture_error.h"
#include "core/capture_item.h"
#include "core/output_file.h"
#include "core/platform.h"
#include "shell/controller_factories.h"
#include "shell/settings_window.h"
#include "shell/tray_menu.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace lumisnap {

namespace {

class AnsweringAlertPresenter : public AlertPresenter {
public:
    AnsweringAlertPresenter(AlertPresenter &alerts, std::function<void(const AlertRequest &)> beforeAlert)
        : m_alerts(alerts), m_beforeAlert(std::move(beforeAlert))
    {
    }
    int showAlert(const AlertRequest &alert) override
    {
        m_beforeAlert(alert);
        return m_alerts.showAlert(alert);
    }

private:
    AlertPresenter &m_alerts;
    std::function<void(const AlertRequest &)> m_beforeAlert;
};

} // namespace

// A caller of a command whose answer is still due, and what to answer should an alert come first.
struct ApplicationShell::WaitingCaller {
    InstanceService::Reply reply;
    std::function<QString(const AlertRequest &)> refusalForAlert;

    void answer(std::optional<QString> refusal)
    {
        if (auto send = std::exchange(reply, nullptr))
            send(std::move(refusal));
    }
};

// While it lives, an alert answers `caller` first.
class ApplicationShell::CallerScope {
public:
    CallerScope(ApplicationShell &shell, std::shared_ptr<WaitingCaller> caller)
        : m_shell(shell), m_caller(std::move(caller))
    {
        m_shell.m_waitingCallers.append(m_caller);
    }
    ~CallerScope() { m_shell.m_waitingCallers.removeOne(m_caller); }
    CallerScope(const CallerScope &) = delete;
    CallerScope &operator=(const CallerScope &) = delete;

private:
    ApplicationShell &m_shell;
    std::shared_ptr<WaitingCaller> m_caller;
};

void ApplicationShell::answerCallersBeforeAlert(const AlertRequest &alert)
{
    for (const std::shared_ptr<WaitingCaller> &caller : QList(m_waitingCallers))
        caller->answer(caller->refusalForAlert(alert));
}

ApplicationShell::ApplicationShell(Platform &platform, AlertPresenter &alerts, Options options,
                                   QObject *parent)
    : QObject(parent), m_platform(platform), m_options(std::move(options)),
      m_alerts(std::make_unique<AnsweringAlertPresenter>(
          alerts, [this](const AlertRequest &alert) { answerCallersBeforeAlert(alert); }))
{
    // What a crash or a kill left half-written in the folder the captures go to.
    removeAbandonedPartialFiles(m_options.exportService.outputDirectoryURL().toLocalFile());
    m_store = std::make_unique<CaptureStore>(
        m_options.exportService, *m_alerts, m_options.autosaveDelay, platform,
        makeControllerFactories(platform, *m_alerts, [this] { return !m_runningBusCommand; }));
    // A restart has run the quit guard already; its quit normally goes through at once.
    if (m_options.spoolFolder)
        m_store->useSpool(std::make_unique<CaptureSpool>(*m_options.spoolFolder));
    m_store->setQuitHandler([this] { requestQuit(); });
    // The new instance waits for this one to end, then takes its place on the session bus.
    m_store->setRelaunchArguments({QStringLiteral("--take-over")});
    m_menu = std::make_unique<TrayMenu>(
        *m_store, [this] { openSettings(); }, [this] { requestQuit(); });
}

ApplicationShell::~ApplicationShell()
{
    // Each capture's countdown waits in a coroutine, which a cancellation ends on the next turn
    // of the event loop. At the end of the program no turn comes by itself: cancel them all
    // (some were by the quit's saves already) and give them that turn, so that none is left
    // behind suspended.
    for (const std::shared_ptr<CaptureItem> &item : m_store->items()) {
        if (item->autosaveTask)
            item->autosaveTask->cancel();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QMenu &ApplicationShell::menu() const
{
    return m_menu->menu();
}

void ApplicationShell::runCommand(InstanceCommand command, InstanceService::Reply reply)
{
    const auto capture = [&](void (CaptureStore::*start)()) {
        if (m_store->isCapturing())
            return reply(tr("A capture is already in progress."));
        // An alert while the capture starts (no window to pick, no access to the screen) is its
        // failure: the caller learns it before the alert waits for the user.
        auto caller =
            std::make_shared<WaitingCaller>(WaitingCaller{std::move(reply), [](const AlertRequest &alert) {
                                                              return alert.message;
                                                          }});
        const qsizetype itemsBefore = m_store->items().size();
        {
            const CallerScope scope(*this, caller);
            const QScopedValueRollback<bool> fromBus(m_runningBusCommand, true);
            (m_store.get()->*start)();
        }
        // Nothing running, nothing new, nothing said: the capture did not start.
        if (!m_store->isCapturing() && m_store->items().size() == itemsBefore)
            return caller->answer(m_store->hasScreenCaptureAccess()
                                      ? tr("The capture could not be started.")
                                      : Error(CaptureError::accessDenied).message());
        caller->answer(std::nullopt);
    };
    const SessionTraits traits = m_platform.sessionTraits();
    switch (command) {
    case InstanceCommand::captureArea:
        return capture(&CaptureStore::captureArea);
    case InstanceCommand::captureWindow:
        if (!traits.windowSelectionUnavailable.isEmpty())
            return reply(traits.windowSelectionUnavailable);
        return capture(&CaptureStore::captureWindow);
    case InstanceCommand::captureFullScreen:
        return capture(&CaptureStore::captureFullScreen);
    case InstanceCommand::captureScrollingArea:
        if (!traits.scrollingCaptureUnavailable.isEmpty())
            return reply(traits.scrollingCaptureUnavailable);
        return capture(&CaptureStore::captureScrollingArea);
    case InstanceCommand::showTray:
        if (m_store->items().isEmpty())
            return reply(tr("There are no recent captures."));
        m_store->showTray();
        return reply(std::nullopt);
    case InstanceCommand::openSettings:
        openSettings();
        return reply(std::nullopt);
    case InstanceCommand::quit: {
        // A save that fails refuses the quit and shows why: the caller learns it first.
        auto caller =
            std::make_shared<WaitingCaller>(WaitingCaller{std::move(reply), [](const AlertRequest &alert) {
                                                              return tr("A capture could not be saved, so "
                                                                        "Lumisnap keeps running: %1")
                                                                  .arg(alert.message);
                                                          }});
        return requestQuit(
            [this, caller](bool quitting) {
                if (quitting)
                    return caller->answer(std::nullopt);
                caller->answer(m_store->scrollingController()
                                   ? tr("Finish or cancel the scrolling capture before quitting Lumisnap.")
                                   : tr("A capture could not be saved, so Lumisnap keeps running."));
            },
            caller);
    }
    }
}

bool ApplicationShell::captureTaskRunning() const
{
    return m_store->isCapturing() && !m_store->areaSelectionController() &&
           !m_store->windowSelectionController() && !m_store->scrollingController();
}

void ApplicationShell::afterRunningCapture(std::function<void()> then)
{
    if (!captureTaskRunning())
        return then();
    // Whichever comes first: the capture ends, or the wait runs out.
    struct Wait {
        std::function<void()> then;
        QMetaObject::Connection ended;
        QTimer timer;
        void finish()
        {
            QObject::disconnect(ended);
            timer.stop();
            if (auto run = std::exchange(then, nullptr))
                run();
        }
    };
    auto wait = std::make_shared<Wait>();
    wait->then = std::move(then);
    wait->ended = connect(m_store.get(), &CaptureStore::isCapturingChanged, this, [this, wait] {
        if (!captureTaskRunning())
            wait->finish();
    });
    wait->timer.setSingleShot(true);
    connect(&wait->timer, &QTimer::timeout, this, [wait] { wait->finish(); });
    wait->timer.start(m_options.captureWaitOnQuit);
}

void ApplicationShell::requestQuit(std::function<void(bool)> done)
{
    requestQuit(std::move(done), nullptr);
}

void ApplicationShell::requestQuit(std::function<void(bool)> done, std::shared_ptr<WaitingCaller> caller)
{
    afterRunningCapture([this, done = std::move(done), caller = std::move(caller)] {
        std::optional<CallerScope> scope;
        if (caller)
            scope.emplace(*this, caller);
        const bool quitting = m_store->prepareForTermination();
        scope.reset();
        if (done)
            done(quitting);
        if (quitting && m_options.quit)
            m_options.quit();
    });
}

void ApplicationShell::writeEverythingAndQuit()
{
    for (const QString &failure : m_store->saveEverythingForForcedQuit())
        std::fprintf(stderr, "lumisnap: %s\n", qPrintable(failure));
    if (m_options.quit)
        m_options.quit();
}

void ApplicationShell::stopFromOutside()
{
    if (std::exchange(m_stopping, true))
        return writeEverythingAndQuit(); // asked again: no more waiting
    afterRunningCapture([this] { writeEverythingAndQuit(); });
}

void ApplicationShell::restoreKeptCaptures()
{
    m_store->restoreSpooledCaptures();
}

void ApplicationShell::keepEverythingBeforeExit()
{
    for (const QString &line : m_store->keepEverythingBeforeExit())
        std::fprintf(stderr, "lumisnap: %s\n", qPrintable(line));
}

void ApplicationShell::saveForSessionEnd()
{
    m_stopping = true;
    writeEverythingAndQuit();
}

namespace {

// Shown, restored when minimised, raised and given the focus.
void bringForward(QWidget &window)
{
    window.show();
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

// Once the menu has closed: every visible titled window of ours comes forward, `last` on top.
constexpr auto raiseAfterMenu = std::chrono::milliseconds(120);

} // namespace

void ApplicationShell::openSettings()
{
    if (!m_settings)
        m_settings = std::make_unique<SettingsWindow>(*m_store);
    bringForward(*m_settings);
    QTimer::singleShot(raiseAfterMenu, m_settings.get(), [settings = m_settings.get()] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const bool titled = window->windowType() == Qt::Window || window->windowType() == Qt::Dialog;
            if (window != settings && window->isVisible() && titled &&
                !window->windowFlags().testFlag(Qt::FramelessWindowHint))
                bringForward(*window);
        }
        bringForward(*settings);
    });
}

void ApplicationShell::refreshScreenCaptureAccess()
{
    m_store->setHasScreenCaptureAccess(m_platform.preflightScreenCaptureAccess());
}

} // namespace lumisnap
