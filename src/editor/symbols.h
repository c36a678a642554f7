#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace lumisnap {

// Draws the named symbol (the names the editor's tables use: "arrow.up.right", "line.diagonal",
// "rectangle", "circle", "highlighter", "textformat", "number.circle", "checkerboard.rectangle",
// "drop.fill", "paintpalette", "arrow.uturn.backward", "chevron.down") centred in `box`, in
// `colour`. Unknown names draw nothing and return false.
bool drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &colour);

} // namespace lumisnap
