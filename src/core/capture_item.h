#pragma once

#include "core/cancellation.h"
#include "core/capture_types.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace lumisnap {

// One captured screenshot, shared by the store, the tray, the editor and the autosave countdown.
// Every assignment to an observable field emits its signal, even when the value is unchanged,
// and runs the bookkeeping that keeps the rendered image, the unsaved flag and the drag file
// honest.
class CaptureItem : public QObject {
    Q_OBJECT
public:
    explicit CaptureItem(const QImage &image, QObject *parent = nullptr);
    // A capture taken earlier (brought back after a restart), with its own id and time.
    CaptureItem(const QImage &image, const QUuid &id, const QDateTime &createdAt, QObject *parent = nullptr);
    ~CaptureItem() override;

    const QUuid id;
    const QDateTime createdAt;
    const QImage baseImage;

    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    QList<Annotation> annotations() const { return m_annotations; }
    void setAnnotations(const QList<Annotation> &annotations);

    bool usesGradientBackground() const { return m_usesGradientBackground; }
    void setUsesGradientBackground(bool uses);

    CaptureBackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    void setBackgroundStyle(CaptureBackgroundStyle style);

    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    void setHasUnsavedChanges(bool unsaved);

    AutosaveState autosaveState() const { return m_autosaveState; }
    void setAutosaveState(const AutosaveState &state);

    // Plain fields: not observed by views.
    bool needsRender = false;
    QDateTime autosaveScheduledAt;
    std::optional<QUrl> fileURL;
    std::optional<TaskHandle> autosaveTask;
    std::optional<QUrl> temporaryDragURL;

    // Removes the temporary drag file, if any (errors ignored), and forgets it.
    void discardTemporaryDragFile();

Q_SIGNALS:
    void imageChanged();
    void annotationsChanged();
    void usesGradientBackgroundChanged();
    void backgroundStyleChanged();
    void hasUnsavedChangesChanged();
    void autosaveStateChanged();

private:
    // After a change to what the rendered image shows.
    void contentChanged();

    QImage m_image;
    QList<Annotation> m_annotations;
    bool m_usesGradientBackground = false;
    CaptureBackgroundStyle m_backgroundStyle = CaptureBackgroundStyle::coast;
    bool m_hasUnsavedChanges = true;
    AutosaveState m_autosaveState = AutosaveState::scheduled();
};

} // namespace lumisnap
