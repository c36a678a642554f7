#pragma once

#include <QFont>

namespace lumisnap {

// The desktop's font at `pixels` device-independent pixels and `weight`. Every view and the
// renderer measure text in these pixels (one point of their layout is one pixel at scale 1), not
// in typographic points, which the screen's dpi would enlarge.
QFont systemFont(double pixels, QFont::Weight weight = QFont::Normal);

} // namespace lumisnap
