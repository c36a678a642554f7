#include "selection/selection_overlay_view.h"

#include "core/capture_types.h"
#include "render/system_font.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumisnap {

using namespace overlay;

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

bool hasArea(const std::optional<QRectF> &rect)
{
    return rect && rect->width() > 0 && rect->height() > 0;
}

// The readout's pixel and its colour, when the bitmap has one under the pointer.
struct Readout {
    QColor color;
    QString text;
};

std::optional<Readout> readoutAt(const QImage &bitmap, QPointF sample)
{
    const std::optional<QPoint> pixel = readoutPixel(sample, bitmap.size());
    if (!pixel)
        return std::nullopt;
    const QColor color = bitmap.pixelColor(*pixel).toRgb();
    if (!color.isValid())
        return std::nullopt;
    return Readout{color, readoutText(color.red(), color.green(), color.blue())};
}

} // namespace

SelectionOverlayView::SelectionOverlayView(std::optional<QImage> frozenBitmap,
                                           std::optional<QString> instruction, QWidget *parent)
    : QWidget(parent), m_instruction(std::move(instruction))
{
    if (frozenBitmap && !frozenBitmap->isNull())
        m_frozenBitmap = std::move(frozenBitmap);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont SelectionOverlayView::badgeFont()
{
    return systemFont(badgeFontSize, QFont::DemiBold);
}

QFont SelectionOverlayView::readoutFont()
{
    return systemFont(readoutFontSize, QFont::DemiBold);
}

QFont SelectionOverlayView::instructionFont()
{
    return systemFont(instructionFontSize, QFont::DemiBold);
}

overlay::OverlayFrame SelectionOverlayView::frame() const
{
    OverlayFrame frame;
    frame.cursor = m_cursorPoint;
    frame.selection = m_selection;
    const QSizeF viewSize = size();
    if (hasArea(m_selection)) {
        const QFontMetricsF metrics(badgeFont());
        const QString text = badgeText(m_selection->size());
        frame.badge =
            badgeRect(*m_selection, QSizeF(metrics.horizontalAdvance(text), metrics.height()), viewSize);
    }
    if (m_cursorPoint && m_frozenBitmap) {
        frame.loupe = loupeRect(*m_cursorPoint, viewSize);
        const double scale = pixelsPerPoint(m_frozenBitmap->width(), viewSize.width());
        if (const auto readout = readoutAt(*m_frozenBitmap, samplePoint(*m_cursorPoint, scale)))
            frame.readout =
                readoutRect(frame.loupe, QFontMetricsF(readoutFont()).horizontalAdvance(readout->text));
    }
    return frame;
}

void SelectionOverlayView::setState(std::optional<QPointF> cursorPoint, std::optional<QRectF> selection)
{
    const OverlayFrame before = frame();
    m_cursorPoint = cursorPoint;
    m_selection = selection;
    update(changedRegion(before, frame(), size()));
}

void SelectionOverlayView::resizeEvent(QResizeEvent *)
{
    update();
}

void SelectionOverlayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const OverlayFrame parts = frame();

    // Dimming everywhere but inside the selection: the bands above, below and beside it.
    const QColor dim = QColor::fromRgbF(0, 0, 0, float(dimmingOpacity));
    const QRectF all = rect();
    if (hasArea(m_selection)) {
        const QRectF s = m_selection->intersected(all);
        for (const QRectF &band : {QRectF(all.left(), all.top(), all.width(), s.top() - all.top()),
                                   QRectF(all.left(), s.bottom(), all.width(), all.bottom() - s.bottom()),
                                   QRectF(all.left(), s.top(), s.left() - all.left(), s.height()),
                                   QRectF(s.right(), s.top(), all.right() - s.right(), s.height())}) {
            if (band.width() > 0 && band.height() > 0)
                painter.fillRect(band, dim);
        }
    } else {
        painter.fillRect(all, dim);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    if (hasArea(m_selection))
        drawSelection(painter, *m_selection, parts.badge);

    if (m_cursorPoint) {
        QPainterPath crosshair;
        crosshair.moveTo(0, m_cursorPoint->y());
        crosshair.lineTo(width(), m_cursorPoint->y());
        crosshair.moveTo(m_cursorPoint->x(), 0);
        crosshair.lineTo(m_cursorPoint->x(), height());
        painter.strokePath(crosshair, QPen(withOpacity(accentBlue(), crosshairOpacity), crosshairWidth));
        if (!parts.loupe.isEmpty())
            drawLoupe(painter, *m_cursorPoint, parts.loupe, parts.readout);
    }

    if (m_instruction) {
        const QRectF box = instructionRect(size());
        painter.save();
        painter.setClipRect(box);
        painter.setFont(instructionFont());
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *m_instruction);
        painter.restore();
    }
}

void SelectionOverlayView::drawSelection(QPainter &painter, const QRectF &selection,
                                         const QRectF &badge) const
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accentBlue(), borderWidth));
    painter.drawRect(selection);

    QPainterPath brackets;
    for (const auto &bracket : cornerBrackets(selection)) {
        brackets.moveTo(bracket[0]);
        brackets.lineTo(bracket[1]);
        brackets.lineTo(bracket[2]);
    }
    painter.strokePath(brackets, QPen(withOpacity(accentBlue(), bracketOpacity), bracketWidth, Qt::SolidLine,
                                      Qt::FlatCap, Qt::MiterJoin));

    painter.setPen(QPen(withOpacity(accentBlue(), badgeBorderOpacity), badgeBorderWidth));
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(badgeOpacity)));
    painter.drawRoundedRect(badge, badgeRadius, badgeRadius);

    const QFont font = badgeFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QPointF textBox = badge.topLeft() + badgeTextOffset;
    painter.drawText(QPointF(textBox.x(), textBox.y() + metrics.ascent()), badgeText(selection.size()));
}

void SelectionOverlayView::drawLoupe(QPainter &painter, QPointF cursor, const QRectF &loupe,
                                     const QRectF &readoutBox) const
{
    const QImage &bitmap = *m_frozenBitmap;
    const double scale = pixelsPerPoint(bitmap.width(), width());

    painter.save();
    QPainterPath lens;
    lens.addEllipse(loupe);
    painter.setClipPath(lens, Qt::IntersectClip);
    painter.fillRect(loupe, Qt::black);
    const QRect sample = loupeSampleRect(cursor, scale).intersected(bitmap.rect());
    if (!sample.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(loupe, bitmap, sample);
    }
    const QPointF centre = loupe.center();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accentBlue(), loupePixelFrameWidth));
    painter.drawRect(QRectF(centre.x() - loupePixelFrame / 2, centre.y() - loupePixelFrame / 2,
                            loupePixelFrame, loupePixelFrame));
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accentBlue(), loupeRingWidth));
    painter.drawEllipse(loupe.adjusted(loupeRingInset, loupeRingInset, -loupeRingInset, -loupeRingInset));

    const std::optional<Readout> readout = readoutAt(bitmap, samplePoint(cursor, scale));
    if (!readout)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(badgeOpacity)));
    painter.drawRoundedRect(readoutBox, readoutRadius, readoutRadius);
    painter.setBrush(readout->color);
    painter.drawEllipse(QRectF(readoutBox.left() + readoutSwatchInset,
                               readoutBox.center().y() - readoutSwatch / 2, readoutSwatch, readoutSwatch));
    const QFont font = readoutFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const double textTop = readoutBox.center().y() - metrics.height() / 2;
    painter.drawText(QPointF(readoutBox.left() + readoutTextInset, textTop + metrics.ascent()),
                     readout->text);
}

} // namespace lumisnap
