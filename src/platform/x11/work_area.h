#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace lumisnap::x11 {

// The space a dock or panel reserves along the edges of the root window, as _NET_WM_STRUT_PARTIAL
// gives it: widths from the root's edges, each along a range of the edge (inclusive). The older
// _NET_WM_STRUT reserves whole edges.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // From the property's values: twelve of _NET_WM_STRUT_PARTIAL, or four of _NET_WM_STRUT
    // (whole edges of a root window of `rootSize`). None for anything else.
    static std::optional<Strut> fromValues(const std::vector<uint32_t> &values, QSize rootSize);
};

// A screen's work area: `screen` (root coordinates) without the rectangles the struts reserve
// on it. A reserved rectangle that meets the screen moves the screen's edge along which it lies
// past itself; one that would leave nothing of the screen is ignored (a strut cannot tell which
// of several screens along an edge its panel is on).
QRect workArea(const QRect &screen, const QList<Strut> &struts, QSize rootSize);

} // namespace lumisnap::x11
