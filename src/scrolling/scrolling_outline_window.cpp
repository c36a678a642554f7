#include "scrolling/scrolling_outline_window.h"

#include "scrolling/scrolling_capture_layout.h"

#include <QPainter>
#include <QRegion>

#include <cmath>

namespace lumisnap {

namespace {

QRegion dashRegion(const QSize &size)
{
    QRegion region;
    for (const QRectF &dash : outlineDashes(QSizeF(size)))
        region += dash.toAlignedRect();
    return region;
}

int margin()
{
    return int(std::lround(outlineMargin));
}

} // namespace

ScrollingOutlineWindow::ScrollingOutlineWindow(const QRect &regionGeometry, const QRect &part)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QRect whole = regionGeometry.adjusted(-margin(), -margin(), margin(), margin());
    m_isPart = !part.isEmpty();
    m_wholeSize = whole.size();
    m_offset = m_isPart ? part.topLeft() : QPoint();
    setGeometry(m_isPart ? part.translated(whole.topLeft()) : whole);
    setMask(dashRegion(wholeSize()).translated(-m_offset) & rect());
}

QSize ScrollingOutlineWindow::wholeSize() const
{
    // A part's window keeps the border it was cut from.
    return m_isPart ? m_wholeSize : size();
}

void ScrollingOutlineWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_isPart)
        setMask(dashRegion(size()));
}

void ScrollingOutlineWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    painter.translate(-m_offset);
    for (const QRectF &dash : outlineDashes(QSizeF(wholeSize())))
        painter.fillRect(dash, accent);
}

} // namespace lumisnap
