#include "tray/tray_action_button.h"

#include "render/system_font.h"
#include "tray/tray_style.h"

#include <QPainter>

namespace lumisnap {

TrayActionButton::TrayActionButton(TraySymbol symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
}

void TrayActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.55);
    const TrayColors colors = TrayColors::from(palette());
    // Symbol (15 points, semibold) above the title (10 points, medium), 3 points apart, centred.
    // A title wider than the button (as some languages have them) takes down to 8 points, and is
    // elided when even that is too wide.
    const double room = width() - 4;
    QFont titleFont = systemFont(10, QFont::Medium);
    for (int size = 9; size >= 8 && QFontMetricsF(titleFont).horizontalAdvance(text()) > room; --size)
        titleFont = systemFont(size, QFont::Medium);
    const QFontMetricsF metrics(titleFont);
    const double symbolSide = 15;
    const double spacing = 3;
    const double total = symbolSide + spacing + metrics.height();
    const double top = (height() - total) / 2;
    drawSymbol(painter, m_symbol, QRectF((width() - symbolSide) / 2, top, symbolSide, symbolSide),
               colors.primaryLabel, SymbolWeight::semibold);
    painter.setFont(titleFont);
    painter.setPen(colors.primaryLabel);
    painter.drawText(QRectF(0, top + symbolSide + spacing, width(), metrics.height()), Qt::AlignCenter,
                     metrics.elidedText(text(), Qt::ElideRight, room));
}

} // namespace lumisnap
