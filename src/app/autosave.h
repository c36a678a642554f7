#pragma once

#include "core/alert_presenter.h"
#include "core/capture_item.h"
#include "core/error.h"
#include "render/image_export_service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

namespace lumisnap {

// The automatic save of captures: each capture's countdown and its pauses, and the writing of a
// capture into the output folder (a new file, or its own file again). Lives on the main thread;
// each countdown is a timer of its own, which goes with it, and holds its item weakly.
class Autosave : public QObject {
    Q_OBJECT
public:
    Autosave(ImageExportService exportService, AlertPresenter &alerts, std::chrono::milliseconds delay,
             QObject *parent = nullptr);

    std::chrono::milliseconds delay() const { return m_delay; }
    const ImageExportService &exportService() const { return m_exportService; }

    // Whether the item has something that is not in its file yet (or has no file).
    static bool needsSaving(const CaptureItem &item) { return !item.fileURL || item.hasUnsavedChanges(); }

    // Starts, or restarts, the item's countdown; when it runs out and the item is still
    // scheduled, the item is saved.
    void schedule(const std::shared_ptr<CaptureItem> &item);
    // The editor opened on the item: a running countdown stops until the editor closes.
    void pauseForEditing(CaptureItem &item);
    // The editor closed: a countdown stopped for editing starts again from the full delay.
    void resumeAfterEditing(const std::shared_ptr<CaptureItem> &item);
    // The user moved the tray: every pending countdown among `items` stops.
    void pauseForTrayMove(const QList<std::shared_ptr<CaptureItem>> &items);
    // The item was dismissed: its countdown stops for good.
    void dismiss(CaptureItem &item);

    // Renders the item if needed and writes it: a new file in the output folder, or its own file
    // again. Failures are shown and mark the item failed.
    bool save(CaptureItem &item);
    // The same without an alert: the error when a step failed (the item's state is left alone).
    Expected<QUrl> write(CaptureItem &item);
    // Writes every item that needs it, without alerts. Returns one line per capture that could
    // not be saved, with its state and the reason; those are marked failed.
    QStringList saveAllWithoutAlerts(const QList<std::shared_ptr<CaptureItem>> &items);

Q_SIGNALS:
    // The item's current content is in its file.
    void saved(CaptureItem &item);

private:
    static void cancelCountdown(CaptureItem &item);

    const ImageExportService m_exportService;
    AlertPresenter &m_alerts;
    const std::chrono::milliseconds m_delay;
};

} // namespace lumisnap
