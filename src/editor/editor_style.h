#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace lumisnap {

// The editor's colours, derived from a widget's palette so that they follow the light or dark
// appearance. Label colours are the palette's text colour at the strengths the views use.
struct EditorColors {
    bool dark = false;
    QColor primaryLabel;     // text and outlines
    QColor secondaryLabel;   // hints
    QColor windowBackground; // the canvas behind the capture
    QColor barBackground;    // the hint bar
    QColor sidebarBackground;
    QColor separator;         // dividers
    QColor controlBackground; // bordered buttons, the segmented control, the switch when off
    QColor controlBorder;
    QColor selectedSegment; // the chosen segment's face
    QColor popoverBackground;

    static EditorColors from(const QPalette &palette);
};

// Text styles.
QFont headlineFont();    // section headers: 13, semibold
QFont subheadlineFont(); // group headers: 11, medium
QFont calloutFont();     // the hint bar: 12
QFont captionFont();     // small labels: 10
QFont bodyFont();        // controls: 13

} // namespace lumisnap
