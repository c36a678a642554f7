#include "platform/x11/work_area.h"

#include <algorithm>

namespace lumisnap::x11 {

std::optional<Strut> Strut::fromValues(const std::vector<uint32_t> &values, QSize rootSize)
{
    auto at = [&values](size_t i) {
        return int(std::min<uint32_t>(values[i], 1u << 20));
    };
    Strut strut;
    if (values.size() >= 12) {
        strut.left = at(0);
        strut.right = at(1);
        strut.top = at(2);
        strut.bottom = at(3);
        strut.leftStartY = at(4);
        strut.leftEndY = at(5);
        strut.rightStartY = at(6);
        strut.rightEndY = at(7);
        strut.topStartX = at(8);
        strut.topEndX = at(9);
        strut.bottomStartX = at(10);
        strut.bottomEndX = at(11);
        return strut;
    }
    if (values.size() >= 4) {
        strut.left = at(0);
        strut.right = at(1);
        strut.top = at(2);
        strut.bottom = at(3);
        strut.leftEndY = strut.rightEndY = rootSize.height() - 1;
        strut.topEndX = strut.bottomEndX = rootSize.width() - 1;
        return strut;
    }
    return std::nullopt;
}

QRect workArea(const QRect &screen, const QList<Strut> &struts, QSize rootSize)
{
    int left = screen.left();
    int right = screen.left() + screen.width(); // exclusive
    int top = screen.top();
    int bottom = screen.top() + screen.height(); // exclusive
    const int rootWidth = rootSize.width();
    const int rootHeight = rootSize.height();

    for (const Strut &strut : struts) {
        // Each reserved rectangle as [x0, x1) x [y0, y1).
        struct Reserved {
            int x0, x1, y0, y1;
        };
        const Reserved leftBand{0, strut.left, strut.leftStartY, strut.leftEndY + 1};
        const Reserved rightBand{rootWidth - strut.right, rootWidth, strut.rightStartY, strut.rightEndY + 1};
        const Reserved topBand{strut.topStartX, strut.topEndX + 1, 0, strut.top};
        const Reserved bottomBand{strut.bottomStartX, strut.bottomEndX + 1, rootHeight - strut.bottom,
                                  rootHeight};
        auto meets = [&](const Reserved &r) {
            return r.x0 < r.x1 && r.y0 < r.y1 && r.x0 < right && r.x1 > left && r.y0 < bottom && r.y1 > top;
        };
        if (strut.left > 0 && meets(leftBand) && leftBand.x1 < right)
            left = std::max(left, leftBand.x1);
        if (strut.right > 0 && meets(rightBand) && rightBand.x0 > left)
            right = std::min(right, rightBand.x0);
        if (strut.top > 0 && meets(topBand) && topBand.y1 < bottom)
            top = std::max(top, topBand.y1);
        if (strut.bottom > 0 && meets(bottomBand) && bottomBand.y0 > top)
            bottom = std::min(bottom, bottomBand.y0);
    }
    return QRect(left, top, right - left, bottom - top);
}

} // namespace lumisnap::x11
