// The PNG encoder against Qt's decoder: any image of any format and size comes back with the
// same pixels (8 bits per channel, straight alpha).

#include "core/png_encoder.h"
#include "fuzz_support.h"

#include <cstdlib>

using namespace lumisnap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzzing::ensureApplication();
    FuzzedDataProvider data(bytes, size);
    // Mostly small; now and then up to 512 x 512, large enough for the encoder to split the rows
    // into bands.
    const int largest = data.ConsumeIntegralInRange(0, 7) == 0 ? 512 : 48;
    const int width = data.ConsumeIntegralInRange(1, largest);
    const int height = data.ConsumeIntegralInRange(1, largest);
    const QImage::Format format = fuzzing::anyImageFormat(data);
    const QImage image = fuzzing::anyImage(data, width, height, format);
    if (image.isNull())
        return 0;

    const QByteArray png = encodePng(image);
    QImage decoded;
    if (png.isEmpty() || !decoded.loadFromData(png, "PNG"))
        std::abort();
    const QImage::Format straight = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (decoded.convertToFormat(straight) != image.convertToFormat(straight))
        std::abort();
    return 0;
}
