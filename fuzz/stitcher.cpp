// The stitcher fed with arbitrary frame sequences: pages of noise, of repeating rows or flat,
// moved by any amount (backwards too), in several pixel formats, with stray pixels, against a
// small pixel limit. Whatever it accepts must add up.

#include "fuzz_support.h"
#include "scrolling/scrolling_image_stitcher.h"

#include <cstdlib>

using namespace lumisnap;

namespace {

quint32 mix(quint64 value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return quint32(value ^ (value >> 31));
}

struct Page {
    quint32 salt = 0;
    int period = 0;   // rows repeat every `period` rows when > 0
    int flatRows = 0; // rows from this one on are one colour when > 0

    QRgb pixel(int x, int y) const
    {
        if (flatRows > 0 && y >= flatRows)
            return 0xff808080u;
        const int row = period > 0 ? ((y % period) + period) % period : y;
        return mix((quint64(salt) << 40) ^ (quint64(quint32(row)) << 16) ^ quint32(x));
    }
};

QImage frame(const Page &page, int width, int height, int top, QImage::Format format, bool opaque)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = page.pixel(x, top + y) | (opaque ? 0xff000000u : 0u);
    }
    return image.convertToFormat(format);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzzing::ensureApplication();
    FuzzedDataProvider data(bytes, size);
    const int width = data.ConsumeIntegralInRange(1, 160);
    const int height = data.ConsumeIntegralInRange(1, 200);
    Page page;
    page.salt = data.ConsumeIntegral<quint32>();
    page.period = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 300) : 0;
    page.flatRows = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 600) : 0;
    const bool opaque = data.ConsumeBool();
    static constexpr std::array formats = {
        QImage::Format_RGB32,  QImage::Format_ARGB32,     QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_RGBA64};
    const qint64 maxPixels = data.ConsumeBool() ? ScrollingImageStitcher::captureMaxPixels
                                                : data.ConsumeIntegralInRange<qint64>(0, 200'000);

    int top = data.ConsumeIntegralInRange(-50, 50);
    auto created = ScrollingImageStitcher::create(
        frame(page, width, height, top, data.PickValueInArray(formats), opaque), maxPixels);
    if (!created)
        return 0;
    ScrollingImageStitcher stitcher = std::move(*created);
    const int frames = data.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < frames; ++i) {
        top += data.ConsumeIntegralInRange(-height / 4 - 1, height + 10);
        // Now and then a frame of another size, or with stray pixels.
        const int frameHeight =
            data.ConsumeIntegralInRange(0, 15) == 0 ? data.ConsumeIntegralInRange(1, 200) : height;
        QImage next = frame(page, width, frameHeight, top, data.PickValueInArray(formats), opaque);
        for (int stray = data.ConsumeIntegralInRange(0, 3); stray > 0; --stray)
            next.setPixel(data.ConsumeIntegralInRange(0, width - 1),
                          data.ConsumeIntegralInRange(0, frameHeight - 1), data.ConsumeIntegral<QRgb>());
        const int before = stitcher.height();
        const auto appended = stitcher.append(next);
        if (!appended)
            continue;
        if (appended->pixelHeight != stitcher.height() ||
            appended->pixelHeight != before + appended->addedRows || appended->addedRows < 0 ||
            qint64(stitcher.height()) * width > maxPixels)
            std::abort();
    }
    const auto image = stitcher.makeImage();
    if (image && image->size() != QSize(stitcher.width(), stitcher.height()))
        std::abort();
    const auto preview = stitcher.makePreview();
    if (preview && preview->size() != previewSize(stitcher.width(), stitcher.height()))
        std::abort();
    return 0;
}
