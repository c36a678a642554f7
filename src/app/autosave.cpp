#include "app/autosave.h"

#include "core/image_operations.h"
#include "core/logging.h"
#include "core/output_file.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

namespace lumisnap {

Autosave::Autosave(ImageExportService exportService, AlertPresenter &alerts, std::chrono::milliseconds delay,
                   QObject *parent)
    : QObject(parent), m_exportService(std::move(exportService)), m_alerts(alerts), m_delay(delay)
{
}

void Autosave::cancelCountdown(CaptureItem &item)
{
    if (item.autosaveTask)
        item.autosaveTask->cancel();
}

void Autosave::schedule(const std::shared_ptr<CaptureItem> &item)
{
    cancelCountdown(*item);
    item->autosaveScheduledAt = QDateTime::currentDateTime();
    item->setAutosaveState(AutosaveState::scheduled());
    qCDebug(logStore) << "capture" << item->id << "saves itself in" << m_delay.count() << "ms";
    TaskHandle task;
    item->autosaveTask = task;
    // The countdown's timer is ours: it goes with us, and a cancellation (or the end) of the
    // countdown lets it go at once, so that nothing of it outlives the program.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const CancellationToken token = task.token();
    auto cancelled =
        std::make_shared<CancellationRegistration>(token.onCancel([timer = QPointer<QTimer>(timer)] {
            if (timer)
                timer->deleteLater();
        }));
    connect(timer, &QTimer::timeout, this,
            [this, timer, token, cancelled, weakItem = std::weak_ptr<CaptureItem>(item)] {
                timer->deleteLater();
                const std::shared_ptr<CaptureItem> item = weakItem.lock();
                if (!item || token.isCancelled() ||
                    item->autosaveState().kind() != AutosaveState::Kind::scheduled)
                    return;
                qCDebug(logStore) << "countdown of capture" << item->id << "ended: saving it";
                save(*item);
            });
    timer->start(m_delay);
}

void Autosave::pauseForEditing(CaptureItem &item)
{
    if (item.autosaveState().kind() != AutosaveState::Kind::scheduled)
        return;
    cancelCountdown(item);
    qCDebug(logStore) << "countdown of capture" << item.id << "paused while it is edited";
    item.setAutosaveState(AutosaveState::pausedForEditing());
}

void Autosave::resumeAfterEditing(const std::shared_ptr<CaptureItem> &item)
{
    if (item->autosaveState().kind() == AutosaveState::Kind::pausedForEditing)
        schedule(item);
}

void Autosave::pauseForTrayMove(const QList<std::shared_ptr<CaptureItem>> &items)
{
    for (const std::shared_ptr<CaptureItem> &item : items) {
        const auto kind = item->autosaveState().kind();
        if (kind != AutosaveState::Kind::scheduled && kind != AutosaveState::Kind::pausedForEditing)
            continue;
        cancelCountdown(*item);
        qCDebug(logStore) << "countdown of capture" << item->id << "paused: the tray was moved";
        item->setAutosaveState(AutosaveState::pausedByMove());
    }
}

void Autosave::dismiss(CaptureItem &item)
{
    cancelCountdown(item);
    item.setAutosaveState(AutosaveState::dismissed());
}

Expected<QUrl> Autosave::write(CaptureItem &item)
{
    if (const Expected<void> rendered = m_exportService.renderIfNeeded(item); !rendered)
        return rendered.error();
    QUrl url;
    if (item.fileURL) {
        const Expected<QByteArray> data = pngData(item.image());
        if (!data)
            return data.error();
        const QString path = item.fileURL->toLocalFile();
        if (const Expected<void> written = writeOutputFile(path, *data); !written)
            return Error::system(
                tr("Could not save “%1”: %2").arg(QDir::toNativeSeparators(path), written.error().message()));
        url = *item.fileURL;
    } else {
        const Expected<QUrl> saved = m_exportService.save(item.image(), item.createdAt);
        if (!saved)
            return saved.error();
        url = *saved;
    }
    item.fileURL = url;
    item.setAutosaveState(AutosaveState::saved(url));
    cancelCountdown(item);
    item.discardTemporaryDragFile();
    item.setHasUnsavedChanges(false);
    Q_EMIT saved(item);
    return url;
}

bool Autosave::save(CaptureItem &item)
{
    const Expected<QUrl> url = write(item);
    if (url)
        return true;
    item.setAutosaveState(AutosaveState::failed());
    m_alerts.presentError(url.error());
    return false;
}

QStringList Autosave::saveAllWithoutAlerts(const QList<std::shared_ptr<CaptureItem>> &items)
{
    QStringList failures;
    for (const std::shared_ptr<CaptureItem> &item : items) {
        if (!needsSaving(*item))
            continue;
        const QString state = item->autosaveState().description();
        if (const Expected<QUrl> url = write(*item); !url) {
            item->setAutosaveState(AutosaveState::failed());
            failures << tr("capture taken %1 (%2) was not saved: %3")
                            .arg(item->createdAt.toString(Qt::ISODate), state, url.error().message());
        }
    }
    return failures;
}

} // namespace lumisnap
