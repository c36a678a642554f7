#include "render/system_font.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace lumisnap {

QFont systemFont(double pixels, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

} // namespace lumisnap
