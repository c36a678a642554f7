#include "core/capture_item.h"

#include <QFile>

namespace lumisnap {

CaptureItem::CaptureItem(const QImage &image, QObject *parent)
    : CaptureItem(image, QUuid::createUuid(), QDateTime::currentDateTime(), parent)
{
}

CaptureItem::CaptureItem(const QImage &image, const QUuid &id, const QDateTime &createdAt, QObject *parent)
    : QObject(parent), id(id), createdAt(createdAt), baseImage(image), autosaveScheduledAt(createdAt),
      m_image(image)
{
}

CaptureItem::~CaptureItem()
{
    if (autosaveTask)
        autosaveTask->cancel();
    discardTemporaryDragFile();
}

void CaptureItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT imageChanged();
    setHasUnsavedChanges(true);
    discardTemporaryDragFile();
}

void CaptureItem::setAnnotations(const QList<Annotation> &annotations)
{
    m_annotations = annotations;
    Q_EMIT annotationsChanged();
    contentChanged();
}

void CaptureItem::setUsesGradientBackground(bool uses)
{
    m_usesGradientBackground = uses;
    Q_EMIT usesGradientBackgroundChanged();
    contentChanged();
}

void CaptureItem::setBackgroundStyle(CaptureBackgroundStyle style)
{
    m_backgroundStyle = style;
    Q_EMIT backgroundStyleChanged();
    contentChanged();
}

void CaptureItem::setHasUnsavedChanges(bool unsaved)
{
    m_hasUnsavedChanges = unsaved;
    Q_EMIT hasUnsavedChangesChanged();
}

void CaptureItem::setAutosaveState(const AutosaveState &state)
{
    m_autosaveState = state;
    Q_EMIT autosaveStateChanged();
}

void CaptureItem::contentChanged()
{
    needsRender = true;
    setHasUnsavedChanges(true);
    discardTemporaryDragFile();
}

void CaptureItem::discardTemporaryDragFile()
{
    if (temporaryDragURL) {
        QFile::remove(temporaryDragURL->toLocalFile());
        temporaryDragURL.reset();
    }
}

} // namespace lumisnap
