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

} // namespace

ScrollingOutlineWindow::ScrollingOutlineWindow(const QRect &regionGeometry)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const int margin = int(std::lround(outlineMargin));
    setGeometry(regionGeometry.adjusted(-margin, -margin, margin, margin));
    setMask(dashRegion(size()));
}

void ScrollingOutlineWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setMask(dashRegion(size()));
}

void ScrollingOutlineWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    for (const QRectF &dash : outlineDashes(QSizeF(size())))
        painter.fillRect(dash, accent);
}

} // namespace lumisnap
