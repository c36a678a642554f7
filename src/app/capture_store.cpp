#include "app/capture_store.h"

#include "core/screen_space.h"
#include "core/atomic_write.h"
#include "core/capture_error.h"
#include "core/image_operations.h"

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

// Long enough for the menu that started a full-screen capture to have closed.
constexpr std::chrono::milliseconds menuCloseDelay = 150ms;

const char *const scrollingInstruction =
    "Select only the scrolling content. Leave fixed headers and sidebars outside. Escape cancels.";

Error cancelledError()
{
    return Error::system(QStringLiteral("The capture was cancelled."));
}

// Renders the item if needed and writes it: over its own file when it has one, else as a new
// file in the output folder.
Expected<QUrl> writeItem(const ImageExportService &exportService, CaptureItem &item)
{
    if (const Expected<void> rendered = exportService.renderIfNeeded(item); !rendered)
        return rendered.error();
    if (!item.fileURL)
        return exportService.save(item.image(), item.createdAt);
    const Expected<QByteArray> data = pngData(item.image());
    if (!data)
        return data.error();
    if (const Expected<void> written = writeFileAtomically(item.fileURL->toLocalFile(), *data); !written)
        return written.error();
    return *item.fileURL;
}

} // namespace

CaptureStore::CaptureStore(ImageExportService exportService, ErrorPresenter presentError,
                           std::chrono::milliseconds autosaveDelay, Platform &platform,
                           CaptureControllerFactories factories, QObject *parent)
    : QObject(parent), m_platform(platform), m_factories(std::move(factories)),
      m_hasScreenCaptureAccess(platform.preflightScreenCaptureAccess()), m_autosaveDelay(autosaveDelay),
      m_presentError(std::move(presentError)), m_captureService(platform),
      m_exportService(std::move(exportService))
{
}

CaptureStore::~CaptureStore()
{
    m_captureTask.cancel();
    // Controllers may report back while they are torn down; let them find a whole store.
    m_areaSelectionController.reset();
    m_windowSelectionController.reset();
    m_scrollingController.reset();
    m_editorControllers.clear();
    m_pinnedControllers.clear();
    m_trayController.reset();
    m_releasedControllers.clear();
}

void CaptureStore::setItems(const QList<std::shared_ptr<CaptureItem>> &items)
{
    m_items = items;
    Q_EMIT itemsChanged();
}

void CaptureStore::setHasScreenCaptureAccess(bool access)
{
    m_hasScreenCaptureAccess = access;
    Q_EMIT hasScreenCaptureAccessChanged();
}

void CaptureStore::setIsCapturing(bool capturing)
{
    m_isCapturing = capturing;
    Q_EMIT isCapturingChanged();
}

void CaptureStore::presentError(const Error &error) const
{
    if (m_presentError)
        m_presentError(error);
}

template <typename T> void CaptureStore::release(std::unique_ptr<T> &controller)
{
    if (!controller)
        return;
    m_releasedControllers.push_back(std::shared_ptr<T>(std::move(controller)));
    QMetaObject::invokeMethod(
        this, [this] { m_releasedControllers.clear(); }, Qt::QueuedConnection);
}

// --- Screen access ----------------------------------------------------------------------------

bool CaptureStore::ensureScreenCaptureAccess()
{
    setHasScreenCaptureAccess(m_platform.preflightScreenCaptureAccess());
    if (m_hasScreenCaptureAccess)
        return true;
    requestScreenCaptureAccess();
    return m_hasScreenCaptureAccess;
}

void CaptureStore::requestScreenCaptureAccess()
{
    setHasScreenCaptureAccess(m_platform.preflightScreenCaptureAccess());
    if (m_hasScreenCaptureAccess)
        return;
    if (m_didRequestScreenCaptureAccessThisLaunch) {
        setHasScreenCaptureAccess(m_platform.preflightScreenCaptureAccess());
    } else {
        m_didRequestScreenCaptureAccessThisLaunch = true;
        setHasScreenCaptureAccess(m_platform.requestScreenCaptureAccess());
    }
    if (!m_hasScreenCaptureAccess)
        showScreenRecordingAlert();
}

void CaptureStore::showScreenRecordingAlert()
{
    if (m_alertIsShowing || m_alertShownThisLaunch)
        return;
    m_alertIsShowing = true;
    m_alertShownThisLaunch = true;
    const AlertRequest alert{
        QStringLiteral("Screen Recording access is required"),
        QStringLiteral("Enable Lumisnap in System Settings > Privacy & Security > Screen & System Audio "
                       "Recording, then relaunch the app if macOS asks you to."),
        {QStringLiteral("Open Settings"), QStringLiteral("Not Now")},
    };
    const QPointer<CaptureStore> self(this);
    const int choice = m_platform.showAlert(alert);
    if (!self)
        return;
    if (choice == 0)
        openScreenRecordingSettings();
    m_alertIsShowing = false;
}

bool CaptureStore::openScreenRecordingSettings()
{
    // An X11 server lets any client read the screen; no desktop has a settings page that grants
    // it, so there is nothing to open.
    return false;
}

// --- Commands ---------------------------------------------------------------------------------

std::optional<ScreenInfo> CaptureStore::screenUnderPointer() const
{
    return screenAt(m_platform.screens(), m_platform.pointerLocation());
}

void CaptureStore::captureFullScreen()
{
    if (m_isCapturing || !ensureScreenCaptureAccess())
        return;
    setIsCapturing(true);
    std::optional<ScreenInfo> screen = screenUnderPointer();
    if (!screen)
        screen = m_platform.mainScreen();
    std::optional<QRectF> frame;
    if (screen)
        frame = screen->frame;
    m_captureTask = TaskHandle();
    runFullScreenCapture(this, m_captureService, frame, m_captureTask.token());
}

QCoro::Task<> CaptureStore::runFullScreenCapture(QPointer<CaptureStore> self, ScreenCaptureService service,
                                                 std::optional<QRectF> frame, CancellationToken token)
{
    const bool waited = co_await sleepFor(menuCloseDelay, token);
    if (!self)
        co_return;
    if (!waited || !frame) {
        self->presentError(waited ? Error(CaptureError::noActiveScreen) : cancelledError());
        if (self)
            self->setIsCapturing(false);
        co_return;
    }
    const Expected<QImage> image = co_await service.captureScreenRect(*frame);
    if (self)
        self->finishCapture(image);
}

void CaptureStore::captureArea()
{
    if (m_isCapturing || !ensureScreenCaptureAccess() || !m_factories.areaSelection)
        return;
    setIsCapturing(true);
    const QPointer<CaptureStore> self(this);
    AreaSelectionRequest request;
    request.onSelection = [self](const QImage &image) {
        if (self)
            self->addCapture(image);
    };
    request.onFinish = [self] {
        if (self)
            self->areaSelectionFinished();
    };
    m_areaSelectionController =
        m_factories.areaSelection(std::move(request), ScreenCaptureService(m_platform));
    m_areaSelectionController->begin();
}

void CaptureStore::areaSelectionFinished()
{
    release(m_areaSelectionController);
    setIsCapturing(false);
}

void CaptureStore::captureWindow()
{
    if (m_isCapturing || !ensureScreenCaptureAccess() || !m_factories.windowSelection)
        return;
    setIsCapturing(true);
    const QPointer<CaptureStore> self(this);
    WindowSelectionRequest request;
    request.onSelection = [self](quint32 windowNumber) {
        if (self)
            self->captureSelectedWindow(windowNumber);
    };
    request.onFinish = [self] {
        if (!self)
            return;
        self->release(self->m_windowSelectionController);
        self->setIsCapturing(false);
    };
    m_windowSelectionController = m_factories.windowSelection(std::move(request));
    m_windowSelectionController->begin();
}

void CaptureStore::captureSelectedWindow(quint32 windowNumber)
{
    setIsCapturing(true);
    m_captureTask = TaskHandle();
    runWindowCapture(this, m_captureService, windowNumber);
}

QCoro::Task<> CaptureStore::runWindowCapture(QPointer<CaptureStore> self, ScreenCaptureService service,
                                             quint32 windowNumber)
{
    const Expected<QImage> image = co_await service.captureWindowImage(windowNumber);
    if (self)
        self->finishCapture(image);
}

void CaptureStore::finishCapture(const Expected<QImage> &image)
{
    const QPointer<CaptureStore> self(this);
    if (image)
        addCapture(*image);
    else
        presentError(image.error()); // a modal alert: the store may be gone afterwards
    if (self)
        setIsCapturing(false);
}

void CaptureStore::captureScrollingArea()
{
    if (m_isCapturing || !ensureScreenCaptureAccess() || !m_factories.areaSelection)
        return;
    setIsCapturing(true);
    const QPointer<CaptureStore> self(this);
    AreaSelectionRequest request;
    request.onSelection = [](const QImage &) {
    };
    request.onFinish = [self] {
        if (self)
            self->areaSelectionFinished();
    };
    request.onRegionSelection = [self](const QRectF &rect, const QImage &image) {
        if (self)
            self->startScrollingCapture(image, rect);
    };
    request.instruction = QString::fromUtf8(scrollingInstruction);
    m_areaSelectionController =
        m_factories.areaSelection(std::move(request), ScreenCaptureService(m_platform));
    m_areaSelectionController->begin();
}

void CaptureStore::startScrollingCapture(const QImage &image, const QRectF &rect)
{
    if (!m_factories.scrollingCapture) {
        setIsCapturing(false);
        return;
    }
    const QPointer<CaptureStore> self(this);
    ScrollingCaptureRequest request;
    request.firstImage = image;
    request.rect = rect;
    request.onEnd = [self](std::optional<QImage> finalImage) {
        if (self)
            self->finishScrollingCapture(finalImage);
    };
    Expected<std::unique_ptr<ScrollingCaptureController>> controller =
        m_factories.scrollingCapture(std::move(request));
    if (!controller) {
        setIsCapturing(false);
        presentError(controller.error());
        return;
    }
    m_scrollingController = std::move(*controller);
    setIsCapturing(true);
    m_scrollingController->showWindow();
}

void CaptureStore::finishScrollingCapture(const std::optional<QImage> &image)
{
    release(m_scrollingController);
    setIsCapturing(false);
    if (image)
        addCapture(*image);
}

void CaptureStore::addCapture(const QImage &image)
{
    auto item = std::make_shared<CaptureItem>(image);
    QList<std::shared_ptr<CaptureItem>> items = m_items;
    items.prepend(item);
    setItems(items);
    showTray();
    scheduleAutosave(item);
}

void CaptureStore::showTray()
{
    if (!m_trayController) {
        if (!m_factories.tray)
            return;
        const QPointer<CaptureStore> self(this);
        m_trayController = m_factories.tray(*this, [self] {
            if (self)
                self->pauseAutosavesForTrayMove();
        });
    }
    m_trayController->refitWindow();
    m_trayController->showWindow();
}

// --- Autosave ---------------------------------------------------------------------------------

void CaptureStore::scheduleAutosave(const std::shared_ptr<CaptureItem> &item)
{
    if (item->autosaveTask)
        item->autosaveTask->cancel();
    item->autosaveScheduledAt = QDateTime::currentDateTime();
    item->setAutosaveState(AutosaveState::scheduled());
    TaskHandle task;
    item->autosaveTask = task;
    runAutosave(this, item, m_autosaveDelay, task.token());
}

QCoro::Task<> CaptureStore::runAutosave(QPointer<CaptureStore> self, std::weak_ptr<CaptureItem> weakItem,
                                        std::chrono::milliseconds delay, CancellationToken token)
{
    if (!co_await sleepFor(delay, token))
        co_return;
    const std::shared_ptr<CaptureItem> item = weakItem.lock();
    if (!self || !item || token.isCancelled())
        co_return;
    if (item->autosaveState().kind() != AutosaveState::Kind::scheduled)
        co_return;
    self->saveItem(*item);
}

void CaptureStore::pauseAutosavesForTrayMove()
{
    for (const std::shared_ptr<CaptureItem> &item : m_items) {
        const auto kind = item->autosaveState().kind();
        if (kind != AutosaveState::Kind::scheduled && kind != AutosaveState::Kind::pausedForEditing)
            continue;
        if (item->autosaveTask)
            item->autosaveTask->cancel();
        item->setAutosaveState(AutosaveState::pausedByMove());
    }
}

bool CaptureStore::saveItem(CaptureItem &item)
{
    const Expected<QUrl> url = writeItem(m_exportService, item);
    if (!url) {
        item.setAutosaveState(AutosaveState::failed());
        presentError(url.error());
        return false;
    }
    item.fileURL = *url;
    item.setAutosaveState(AutosaveState::saved(*url));
    if (item.autosaveTask)
        item.autosaveTask->cancel();
    item.discardTemporaryDragFile();
    item.setHasUnsavedChanges(false);
    return true;
}

} // namespace lumisnap
