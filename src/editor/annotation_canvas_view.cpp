#include "editor/annotation_canvas_view.h"

#include "core/image_operations.h"
#include "editor/annotation_editor_model.h"
#include "editor/editor_style.h"
#include "render/annotation_renderer.h"
#include "render/background_composer.h"
#include "render/gaussian_blur.h"
#include "render/system_font.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <QCoreApplication>
#include <cmath>

namespace lumisnap {

namespace {

// The capture's drop shadow: black at 18 %, blurred by 18 points, 8 points down.
constexpr double kShadowOpacity = 0.18;
constexpr double kShadowRadius = 18;
constexpr double kShadowOffset = 8;
// A mark being dragged with a redaction tool: its outline only.
constexpr double kDraftCornerRadius = 4;
// The text field's width.
constexpr int kTextFieldWidth = 220;
// Where a frameless QLineEdit aligned to the top draws its text: this far right of and below its
// own top-left corner (its fixed inner margins).
constexpr QPoint kTextFieldTextOffset(2, 1);

} // namespace

AnnotationTextField::AnnotationTextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAutoFillBackground(false);
    setPlaceholderText(QCoreApplication::translate("lumisnap::AnnotationCanvasView", "Text"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void AnnotationTextField::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (control && event->key() == Qt::Key_Z) {
        Q_EMIT undoRequested();
        return;
    }
    if (control && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT applyRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AnnotationTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window in front, or a popup over this one, leaves the typing where it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Q_EMIT focusLost();
}

AnnotationCanvasView::AnnotationCanvasView(AnnotationEditorModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_textField(new AnnotationTextField(this))
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    m_textField->hide();
    connect(m_textField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.setEditingText(text); });
    connect(m_textField, &QLineEdit::returnPressed, this, [this] { m_model.commitTextEdit(); });
    connect(m_textField, &AnnotationTextField::focusLost, this, [this] { m_model.commitTextEdit(); });
    connect(m_textField, &AnnotationTextField::undoRequested, this, [this] {
        if (m_model.canUndo())
            m_model.undo();
    });
    connect(m_textField, &AnnotationTextField::applyRequested, this, [this] { m_model.apply(); });
    connect(&m_model, &AnnotationEditorModel::changed, this, [this] {
        syncTextField();
        update();
    });
    connect(&m_model, &AnnotationEditorModel::textFieldFocusRequested, this, [this] {
        syncTextField();
        if (m_textField->isVisible())
            m_textField->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_model.previewCache(), &AnnotationPreviewCache::rasterChanged, this,
            [this](const QRect &area) { rasterChanged(area); });
}

const QImage &AnnotationCanvasView::raster() const
{
    const auto &cached = m_model.previewCache().raster();
    return cached ? cached->image : m_model.item().baseImage;
}

CanvasGeometry AnnotationCanvasView::geometry() const
{
    const auto &cached = m_model.previewCache().raster();
    const QRectF unit(0, 0, 1, 1);
    return canvasGeometry(QSizeF(size()), raster().deviceIndependentSize(),
                          cached ? cached->sourceFrame : unit, cached ? cached->contentFrame : unit,
                          cached ? cached->cornerRadiusFraction : 0, pixelSize(m_model.item().baseImage));
}

void AnnotationCanvasView::rasterChanged(const QRect &area)
{
    if (m_displayValid && area != raster().rect() && m_display.rasterSize() == raster().size())
        m_display.update(raster(), area);
    else
        m_displayValid = false;
    update();
}

void AnnotationCanvasView::resizeEvent(QResizeEvent *)
{
    m_displayValid = false;
    syncTextField();
}

const QImage *AnnotationCanvasView::displayImage(const QRectF &imageRect)
{
    const QImage &image = raster();
    const double ratio = devicePixelRatioF();
    const QSize shown(int(std::lround(imageRect.width() * ratio)),
                      int(std::lround(imageRect.height() * ratio)));
    if (shown.width() >= image.width() || shown.height() >= image.height())
        return nullptr; // shown at its size or larger: drawn as it is
    if (!m_displayValid || m_display.image().size() != shown || m_display.rasterSize() != image.size()) {
        m_display.reset(image, shown);
        m_displayValid = true;
    }
    return &m_display.image();
}

const QImage &AnnotationCanvasView::shadow(const QRectF &imageRect)
{
    const double ratio = devicePixelRatioF();
    const QSize size(int(std::lround(imageRect.width() * ratio)),
                     int(std::lround(imageRect.height() * ratio)));
    // Only the outline of the raster matters: it changes with its size and with the background.
    const qint64 shape = m_model.item().usesGradientBackground() ? 1 : 0;
    if (m_shadowFor == size && m_shadowRaster == shape && !m_shadow.isNull())
        return m_shadow;
    const double sigma = kShadowRadius / 2 * ratio;
    const int pad = int(std::ceil(3 * sigma));
    QImage image(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const QRect target(QPoint(pad, pad), size);
        const auto &cached = m_model.previewCache().raster();
        if (cached && m_model.item().usesGradientBackground()) {
            const double radius = canvasCornerRadius(raster().width(), raster().height()) * size.width() /
                                  std::max(1, raster().width());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * kShadowOpacity))));
            painter.drawRoundedRect(QRectF(target), radius, radius);
        } else {
            painter.fillRect(target, QColor(0, 0, 0, int(std::lround(255 * kShadowOpacity))));
        }
    }
    gaussianBlur(image, sigma);
    image.setDevicePixelRatio(ratio);
    m_shadow = image;
    m_shadowFor = size;
    m_shadowRaster = shape;
    return m_shadow;
}

void AnnotationCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const EditorColors colours = EditorColors::from(palette());
    painter.fillRect(rect(), colours.windowBackground);
    QLinearGradient wash(0, 0, 0, height());
    QColor top = colours.primaryLabel;
    top.setAlphaF(0.045f);
    QColor bottom = top;
    bottom.setAlphaF(0);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillRect(rect(), wash);

    const CanvasGeometry g = geometry();
    if (g.imageRect.isEmpty())
        return;

    const QImage &shadowImage = shadow(g.imageRect);
    const double pad = (shadowImage.deviceIndependentSize().width() - g.imageRect.width()) / 2;
    painter.drawImage(g.imageRect.topLeft() + QPointF(-pad, kShadowOffset - pad), shadowImage);

    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QImage *shown = displayImage(g.imageRect))
        painter.drawImage(g.imageRect, *shown);
    else
        painter.drawImage(g.imageRect, raster());

    // The marks, clipped to the screenshot with its rounded corners.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(g.contentRect, g.contentCornerRadius, g.contentCornerRadius);
    painter.setClipPath(clip);
    const QSize basePixels = pixelSize(m_model.item().baseImage).toSize();
    const std::optional<Annotation> &draft = m_model.draft();
    {
        painter.save();
        painter.translate(g.sourceRect.topLeft());
        painter.scale(g.viewScale, g.viewScale);
        drawAnnotations(painter, m_model.item().annotations(), basePixels,
                        m_model.editingTextID().value_or(QUuid()));
        if (draft && !isRedaction(draft->tool)) {
            painter.save();
            drawAnnotation(painter, *draft, basePixels, 0);
            painter.restore();
        }
        painter.restore();
    }
    if (draft && isRedaction(draft->tool)) {
        const QRectF outline = QRectF(g.canvasPoint(draft->start), g.canvasPoint(draft->end)).normalized();
        QPen dashes(QColor::fromRgbF(1, 1, 1, 0.9f), 1.5);
        dashes.setCapStyle(Qt::FlatCap);
        dashes.setDashPattern({6 / 1.5, 4 / 1.5});
        painter.setPen(dashes);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.18f));
        painter.drawRoundedRect(outline, kDraftCornerRadius, kDraftCornerRadius);
    }
    painter.restore();
}

void AnnotationCanvasView::syncTextField()
{
    const std::optional<Annotation> editing = m_model.editingAnnotation();
    if (!editing) {
        if (m_textField->isVisible())
            m_textField->hide();
        return;
    }
    const CanvasGeometry g = geometry();
    const QSize basePixels = pixelSize(m_model.item().baseImage).toSize();
    const double size = annotationMetrics(basePixels, editing->width).textSize * g.viewScale;
    QFont font = systemFont(size, QFont::DemiBold);
    m_textField->setFont(font);
    QPalette colours = m_textField->palette();
    colours.setColor(QPalette::Text, lumisnap::color(editing->color));
    colours.setColor(QPalette::Base, Qt::transparent);
    m_textField->setPalette(colours);
    if (m_textField->text() != editing->text)
        m_textField->setText(editing->text);
    // The typed text's top-left corner on the start point, where the mark draws it once committed.
    const QPoint at = g.canvasPoint(editing->start).toPoint() - kTextFieldTextOffset;
    m_textField->setGeometry(at.x(), at.y(), kTextFieldWidth, m_textField->sizeHint().height());
    m_textField->show();
}

void AnnotationCanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragStart = event->position();
    m_model.dragChanged(*m_dragStart, *m_dragStart, geometry());
}

void AnnotationCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragStart && (event->buttons() & Qt::LeftButton))
        m_model.dragChanged(*m_dragStart, event->position(), geometry());
}

void AnnotationCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragStart)
        return;
    const QPointF start = *m_dragStart;
    m_dragStart.reset();
    m_model.dragEnded(start, event->position(), geometry());
}

} // namespace lumisnap
