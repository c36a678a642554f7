#include "shell/application_shell.h"

#include "app/capture_store.h"
#include "core/platform.h"
#include "shell/controller_factories.h"
#include "shell/settings_window.h"
#include "shell/tray_menu.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace lumisnap {

ApplicationShell::ApplicationShell(Platform &platform, AlertPresenter &alerts, Options options,
                                   QObject *parent)
    : QObject(parent), m_platform(platform), m_options(std::move(options))
{
    m_store = std::make_unique<CaptureStore>(
        m_options.exportService, alerts, m_options.autosaveDelay, platform,
        makeControllerFactories(platform, alerts, [this] { return !m_runningBusCommand; }));
    // A restart has run the quit guard already; its quit normally goes through at once.
    m_store->setQuitHandler([this] { requestQuit(); });
    // The new instance waits for this one to end, then takes its place on the session bus.
    m_store->setRelaunchArguments({QStringLiteral("--take-over")});
    m_menu = std::make_unique<TrayMenu>(
        *m_store, [this] { openSettings(); }, [this] { requestQuit(); });
}

ApplicationShell::~ApplicationShell() = default;

QMenu &ApplicationShell::menu() const
{
    return m_menu->menu();
}

void ApplicationShell::runCommand(InstanceCommand command, InstanceService::Reply reply)
{
    const auto capture = [&](void (CaptureStore::*start)()) {
        if (m_store->isCapturing())
            return reply(QStringLiteral("A capture is already in progress."));
        {
            const QScopedValueRollback<bool> fromBus(m_runningBusCommand, true);
            (m_store.get()->*start)();
        }
        reply(std::nullopt);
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
            return reply(QStringLiteral("There are no recent captures."));
        m_store->showTray();
        return reply(std::nullopt);
    case InstanceCommand::openSettings:
        openSettings();
        return reply(std::nullopt);
    case InstanceCommand::quit:
        return requestQuit([this, reply = std::move(reply)](bool quitting) {
            if (quitting)
                return reply(std::nullopt);
            reply(m_store->scrollingController()
                      ? QStringLiteral("Finish or cancel the scrolling capture before quitting Lumisnap.")
                      : QStringLiteral("A capture could not be saved, so Lumisnap keeps running."));
        });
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
    afterRunningCapture([this, done = std::move(done)] {
        const bool quitting = m_store->prepareForTermination();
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
