#include "app/capture_store.h"

#include "core/capture_error.h"
#include "core/image_operations.h"
#include "core/screen_space.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

const char *const scrollingInstruction = QT_TRANSLATE_NOOP(
    "lumisnap::CaptureStore",
    "Select only the scrolling content. Leave fixed headers and sidebars outside. Escape cancels.");

// Time for the settings window that asked for the restart to settle before the new instance
// starts.
constexpr std::chrono::milliseconds relaunchDelay = 200ms;

// A panel is centred on this frame when there is no main screen.
const QRectF fallbackScreenFrame(0, 0, 1440, 900);

} // namespace

CaptureStore::CaptureStore(ImageExportService exportService, AlertPresenter &alerts,
                           std::chrono::milliseconds autosaveDelay, Platform &platform,
                           CaptureControllerFactories factories, QObject *parent)
    : QObject(parent), m_platform(platform), m_factories(std::move(factories)),
      m_screenAccess(platform, alerts), m_alerts(alerts), m_captureService(platform),
      m_autosave(std::move(exportService), alerts, autosaveDelay)
{
    // Once a capture's content is in its file, the spool need not keep it.
    connect(&m_autosave, &Autosave::saved, this, [this](CaptureItem &item) {
        if (m_spool)
            m_spool->remove(item.id);
    });
    connect(&m_screenAccess, &ScreenAccess::hasAccessChanged, this,
            &CaptureStore::hasScreenCaptureAccessChanged);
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

void CaptureStore::setIsCapturing(bool capturing)
{
    m_isCapturing = capturing;
    Q_EMIT isCapturingChanged();
}

void CaptureStore::presentError(const Error &error) const
{
    m_alerts.presentError(error);
}

int CaptureStore::showAlert(const AlertRequest &alert) const
{
    return m_alerts.showAlert(alert);
}

template <typename T> void CaptureStore::release(std::unique_ptr<T> &controller)
{
    if (!controller)
        return;
    m_releasedControllers.push_back(std::shared_ptr<T>(std::move(controller)));
    QMetaObject::invokeMethod(
        this, [this] { m_releasedControllers.clear(); }, Qt::QueuedConnection);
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
    // Coroutine arguments are named values: GCC 12 may destroy a temporary argument twice.
    const QPointer<CaptureStore> self(this);
    const CancellationToken token = m_captureTask.token();
    runFullScreenCapture(self, m_captureService, frame, m_fullScreenDelay, token);
}

QCoro::Task<> CaptureStore::runFullScreenCapture(QPointer<CaptureStore> self, ScreenCaptureService service,
                                                 std::optional<QRectF> frame, std::chrono::milliseconds delay,
                                                 CancellationToken token)
{
    const bool waited = co_await sleepFor(delay, token);
    if (!self)
        co_return;
    if (!waited || !frame) {
        self->presentError(waited ? Error(CaptureError::noActiveScreen) : Error(CancelledError::cancelled));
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
    const QPointer<CaptureStore> self(this);
    AreaSelectionRequest request;
    request.onSelection = [self](const QImage &image) {
        if (self)
            self->addCapture(image);
    };
    selectArea(std::move(request));
}

void CaptureStore::captureScrollingArea()
{
    const QPointer<CaptureStore> self(this);
    AreaSelectionRequest request;
    request.onSelection = [](const QImage &) {
    };
    request.onRegionSelection = [self](const QRectF &rect, const QImage &image) {
        if (self)
            self->startScrollingCapture(image, rect);
    };
    request.instruction = tr(scrollingInstruction);
    selectArea(std::move(request));
}

void CaptureStore::selectArea(AreaSelectionRequest request)
{
    if (m_isCapturing || !ensureScreenCaptureAccess() || !m_factories.areaSelection)
        return;
    setIsCapturing(true);
    const QPointer<CaptureStore> self(this);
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
    request.onPictureSelection = [self](quint32, const QImage &image) {
        if (!self)
            return;
        self->setIsCapturing(true);
        self->finishCapture(image);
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
    const QPointer<CaptureStore> self(this);
    const CancellationToken token = m_captureTask.token();
    runWindowCapture(self, m_captureService, windowNumber, token);
}

QCoro::Task<> CaptureStore::runWindowCapture(QPointer<CaptureStore> self, ScreenCaptureService service,
                                             quint32 windowNumber, CancellationToken token)
{
    const Expected<QImage> image = co_await service.captureWindowImage(windowNumber);
    if (self && !token.isCancelled())
        self->finishCapture(image);
}

void CaptureStore::finishCapture(const Expected<QImage> &image)
{
    const QPointer<CaptureStore> self(this);
    if (image)
        addCapture(*image);
    else if (image.error().is(CaptureError::accessDenied))
        m_screenAccess.captureWasRefused(); // a modal alert: the store may be gone afterwards
    else
        presentError(image.error()); // a modal alert: the store may be gone afterwards
    if (self)
        setIsCapturing(false);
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
    request.onEnd = [self](const std::optional<QImage> &finalImage) {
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
    insertItem(item);
    showTray();
    scheduleAutosave(item);
}

void CaptureStore::insertItem(const std::shared_ptr<CaptureItem> &item)
{
    if (m_spool) {
        m_spool->keep(*item);
        const auto keep = [this, weakItem = std::weak_ptr<CaptureItem>(item)] {
            if (const std::shared_ptr<CaptureItem> edited = weakItem.lock();
                edited && m_spool && edited->autosaveState().kind() != AutosaveState::Kind::dismissed)
                m_spool->keep(*edited);
        };
        connect(item.get(), &CaptureItem::annotationsChanged, this, keep);
        connect(item.get(), &CaptureItem::usesGradientBackgroundChanged, this, keep);
        connect(item.get(), &CaptureItem::backgroundStyleChanged, this, keep);
    }
    QList<std::shared_ptr<CaptureItem>> items = m_items;
    items.prepend(item);
    setItems(items);
}

// --- The spool --------------------------------------------------------------------------------

void CaptureStore::useSpool(std::unique_ptr<CaptureSpool> spool)
{
    m_spool = std::move(spool);
    if (m_spool)
        connect(m_spool.get(), &CaptureSpool::writeFailed, this, &CaptureStore::spoolWriteFailed);
}

void CaptureStore::spoolWriteFailed(const Error &error)
{
    // One alert at a time: failures while it is up say nothing new.
    if (std::exchange(m_spoolAlertShowing, true))
        return;
    const QPointer<CaptureStore> self(this);
    presentError(Error::system(
        tr("%1\nUntil it is saved, the capture is lost if Lumisnap stops.").arg(error.message())));
    if (self)
        m_spoolAlertShowing = false;
}

void CaptureStore::restoreSpooledCaptures()
{
    if (!m_spool)
        return;
    QStringList problems;
    const QList<CaptureSpool::Entry> entries = m_spool->restore(&problems);
    for (const CaptureSpool::Entry &entry : entries) {
        auto item = std::make_shared<CaptureItem>(entry.image, entry.id, entry.createdAt);
        if (!entry.annotations.isEmpty())
            item->setAnnotations(entry.annotations);
        if (entry.usesGradientBackground) {
            item->setBackgroundStyle(entry.backgroundStyle);
            item->setUsesGradientBackground(true);
        }
        item->fileURL = entry.fileURL;
        insertItem(item);
        scheduleAutosave(item);
    }
    if (!entries.isEmpty())
        showTray();
    if (!problems.isEmpty())
        presentError(Error::system(tr("Some captures kept from the last run could not be read "
                                      "and stay where they are:\n%1")
                                       .arg(problems.join(QLatin1Char('\n')))));
}

QStringList CaptureStore::keepEverythingBeforeExit()
{
    QStringList unsaved;
    for (const std::shared_ptr<CaptureItem> &item : QList<std::shared_ptr<CaptureItem>>(m_items)) {
        if (!Autosave::needsSaving(*item))
            continue;
        if (const Expected<QUrl> url = m_autosave.write(*item); !url) {
            unsaved << tr("capture taken %1 was not saved: %2%3")
                           .arg(item->createdAt.toString(Qt::ISODate), url.error().message(),
                                m_spool ? tr(" (it stays in %1 for the next start)").arg(m_spool->folder())
                                        : QString());
        }
    }
    if (m_spool)
        m_spool->waitForWrites();
    return unsaved;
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

// --- Item actions -----------------------------------------------------------------------------

void CaptureStore::copyItem(CaptureItem &item)
{
    if (const Expected<void> rendered = exportService().renderIfNeeded(item); !rendered) {
        presentError(rendered.error());
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // The image itself for programs that take Qt's image formats, and PNG bytes from our own
    // encoder so that image/png is offered on every platform.
    auto *mime = new QMimeData;
    mime->setImageData(item.image());
    if (const Expected<QByteArray> png = pngData(item.image()))
        mime->setData(QStringLiteral("image/png"), *png);
    clipboard->setMimeData(mime, QClipboard::Clipboard);
}

AnnotationWindowController *CaptureStore::editorController(const QUuid &itemId) const
{
    const auto found = m_editorControllers.find(itemId);
    return found == m_editorControllers.end() ? nullptr : found->second.get();
}

void CaptureStore::editItem(const std::shared_ptr<CaptureItem> &item)
{
    if (AnnotationWindowController *open = editorController(item->id)) {
        open->bringForward();
        return;
    }
    if (!m_factories.annotationWindow)
        return;
    m_autosave.pauseForEditing(*item);
    const QPointer<CaptureStore> self(this);
    AnnotationWindowRequest request;
    request.item = item;
    request.onApply = [self](CaptureItem &applied) {
        if (!self)
            return;
        self->saveItem(applied);
        if (self && self->m_trayController)
            self->m_trayController->refitWindow();
    };
    request.onClose = [self, weakItem = std::weak_ptr<CaptureItem>(item), id = item->id] {
        if (!self)
            return;
        const auto found = self->m_editorControllers.find(id);
        if (found != self->m_editorControllers.end()) {
            // The controller may be running this callback: destroy it on a later turn.
            std::unique_ptr<AnnotationWindowController> closing = std::move(found->second);
            self->m_editorControllers.erase(found);
            self->release(closing);
        }
        if (const std::shared_ptr<CaptureItem> closedItem = weakItem.lock())
            self->m_autosave.resumeAfterEditing(closedItem);
    };
    std::unique_ptr<AnnotationWindowController> controller = m_factories.annotationWindow(std::move(request));
    AnnotationWindowController *opened = controller.get();
    m_editorControllers[item->id] = std::move(controller);
    opened->bringForward();
}

QSizeF CaptureStore::pinnedPanelSize(QSizeF imageSize)
{
    constexpr double maximumSide = 520;
    const double longer = std::max(imageSize.width(), imageSize.height());
    QSizeF size = imageSize;
    if (longer > maximumSide)
        size *= maximumSide / longer;
    return QSizeF(std::max(size.width(), 80.0), std::max(size.height(), 60.0));
}

void CaptureStore::pinItem(CaptureItem &item)
{
    if (const Expected<void> rendered = exportService().renderIfNeeded(item); !rendered) {
        presentError(rendered.error());
        return;
    }
    if (!m_factories.pinnedShot)
        return;
    const QImage image = item.image();
    const QSizeF size = pinnedPanelSize(QSizeF(pixelSize(image)) / image.devicePixelRatio());
    const std::optional<ScreenInfo> screen = m_platform.mainScreen();
    const QRectF visible = screen ? screen->visibleFrame : fallbackScreenFrame;
    PinnedShotRequest request;
    request.image = image;
    request.frame = QRectF(
        QPointF(visible.center().x() - size.width() / 2, visible.center().y() - size.height() / 2), size);
    const QPointer<CaptureStore> self(this);
    request.onClose = [self](PinnedShotController *closed) {
        if (!self)
            return;
        auto &pinned = self->m_pinnedControllers;
        const auto found = std::find_if(pinned.begin(), pinned.end(), [closed](const auto &controller) {
            return controller.get() == closed;
        });
        if (found == pinned.end())
            return;
        std::unique_ptr<PinnedShotController> closing = std::move(*found);
        pinned.erase(found);
        self->release(closing);
    };
    m_pinnedControllers.push_back(m_factories.pinnedShot(std::move(request)));
}

void CaptureStore::dismissItem(CaptureItem &item)
{
    // The tray's card may hold the last reference: keep the item alive to the end.
    const QUuid id = item.id;
    std::shared_ptr<CaptureItem> keep;
    for (const auto &candidate : m_items) {
        if (candidate.get() == &item)
            keep = candidate;
    }
    m_autosave.dismiss(item);
    if (m_spool)
        m_spool->remove(id);
    item.discardTemporaryDragFile();
    if (AnnotationWindowController *editor = editorController(id))
        editor->close();
    if (const auto found = m_editorControllers.find(id); found != m_editorControllers.end()) {
        std::unique_ptr<AnnotationWindowController> closing = std::move(found->second);
        m_editorControllers.erase(found);
        release(closing);
    }
    QList<std::shared_ptr<CaptureItem>> items = m_items;
    items.removeIf([&id](const std::shared_ptr<CaptureItem> &candidate) { return candidate->id == id; });
    setItems(items);
    if (!m_items.isEmpty()) {
        if (m_trayController)
            m_trayController->refitWindow();
    } else if (m_trayController) {
        m_trayController->closeWindow();
        release(m_trayController);
    }
}

// --- Quitting ---------------------------------------------------------------------------------

bool CaptureStore::prepareForTermination()
{
    if (m_scrollingController) {
        m_scrollingController->setStatusText(
            tr("Finish or cancel this scrolling capture before quitting Lumisnap."));
        m_scrollingController->showWindow();
        return false;
    }
    const QPointer<CaptureStore> self(this);
    bool result = true;
    // A failed save shows a modal alert, during which the list may change: walk a copy.
    const QList<std::shared_ptr<CaptureItem>> items = m_items;
    for (const std::shared_ptr<CaptureItem> &item : items) {
        if (!self)
            return false;
        if (Autosave::needsSaving(*item))
            result = saveItem(*item) && result;
    }
    return result;
}

QStringList CaptureStore::saveEverythingForForcedQuit()
{
    if (m_scrollingController)
        m_scrollingController->cancel(); // its onEnd(none) releases it
    return m_autosave.saveAllWithoutAlerts(m_items);
}

void CaptureStore::restartApplication()
{
    if (!prepareForTermination())
        return;
    const QPointer<CaptureStore> self(this);
    runRestart(self);
}

QCoro::Task<> CaptureStore::runRestart(QPointer<CaptureStore> self)
{
    co_await sleepFor(relaunchDelay);
    if (!self)
        co_return;
    if (!self->m_platform.relaunch(self->m_relaunchArguments)) {
        self->presentError(Error::system(tr("Lumisnap could not be started again.")));
        co_return;
    }
    if (self->m_quit)
        self->m_quit();
}

} // namespace lumisnap
