#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QString>

namespace lumisnap {

// How heavy a symbol's strokes are, as the font weights beside it.
enum class SymbolWeight { regular, medium, semibold, bold };

// The program's symbols, by name: the editor's tools and controls ("arrow.up.right",
// "line.diagonal", "rectangle", "circle", "highlighter", "textformat", "number.circle",
// "checkerboard.rectangle", "drop.fill", "paintpalette", "arrow.uturn.backward", "chevron.down"),
// the tray's ("xmark", "pencil", "doc.on.doc", "square.and.arrow.down", "pin", "pause.fill",
// "exclamationmark.triangle", "checkmark", "clock") and those of the menus and the settings window
// (the names of data/icons: "capture-area", "settings", ...).
//
// Each is drawn one way: the desktop icon theme's icon where the symbol names one and the theme
// has it (a symbolic one in `colour`, another in its own colours), else the program's own drawing
// in `colour`. Draws centred in `box`; unknown names draw nothing and return false.
bool drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &colour,
                SymbolWeight weight = SymbolWeight::regular);

// The symbol as an icon, drawn as above in the palette's text colour (its disabled text colour
// when disabled), at whatever size it is shown.
QIcon symbolIcon(const QString &name, const QPalette &palette);

// The symbol `size` device-independent pixels square at `devicePixelRatio`, drawn as above.
QPixmap symbolPixmap(const QString &name, const QColor &colour, int size, qreal devicePixelRatio);

} // namespace lumisnap
