#pragma once

#include <QImage>

#include <cstdint>

namespace lumisnap::testing {

inline std::uint32_t mixBits(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return std::uint32_t(value ^ (value >> 31));
}

// An opaque pixel of a page whose every pixel is noise: any two rows differ.
inline QRgb texturedPixel(int x, int y, std::uint32_t salt)
{
    return mixBits((std::uint64_t(salt) << 48) ^ (std::uint64_t(std::uint32_t(y)) << 20) ^ std::uint32_t(x)) |
           0xff000000u;
}

// Rows top ... top + height - 1 of the textured page `salt`, `width` pixels wide. Row y of the page
// can be made to repeat every `period` rows.
inline QImage texturedRows(int width, int top, int height, std::uint32_t salt = 1, int period = 0)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int pageRow = period > 0 ? (top + y) % period : top + y;
        for (int x = 0; x < width; ++x)
            line[x] = texturedPixel(x, pageRow, salt);
    }
    return image;
}

} // namespace lumisnap::testing
