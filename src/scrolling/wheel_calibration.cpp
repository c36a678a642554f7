#include "scrolling/wheel_calibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumisnap {

int WheelCalibration::clicksFor(double distance) const
{
    if (!m_pixelsPerClick || !(distance > 0))
        return 1;
    const double clicks = std::floor(distance / *m_pixelsPerClick);
    return int(std::clamp(clicks, 1.0, double(std::numeric_limits<int>::max()) / 2));
}

void WheelCalibration::record(int clicks, int rows)
{
    if (clicks <= 0 || rows <= 0)
        return;
    const double rate = double(rows) / clicks;
    m_pixelsPerClick = std::max(rate, m_pixelsPerClick.value_or(0.0));
}

} // namespace lumisnap
