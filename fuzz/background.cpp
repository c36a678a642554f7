// composeBackground with arbitrary layouts (any numbers, NaN and infinities included) and with
// layouts measured on images of any format, size and transparency.

#include "fuzz_support.h"
#include "render/background_composer.h"

#include <cstdlib>

using namespace lumisnap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzzing::ensureApplication();
    FuzzedDataProvider data(bytes, size);
    const int width = data.ConsumeIntegralInRange(1, 160);
    const int height = data.ConsumeIntegralInRange(1, 160);
    const QImage image = fuzzing::anyImage(data, width, height, fuzzing::anyImageFormat(data));
    const CaptureBackgroundStyle style = data.PickValueInArray(allBackgroundStyles);

    std::optional<BackgroundLayout> layout;
    if (data.ConsumeBool()) {
        const auto measured = backgroundLayout(image);
        if (!measured)
            std::abort(); // an image with pixels always has a layout
        layout = *measured;
    }
    if (data.ConsumeBool()) {
        BackgroundLayout made = layout.value_or(BackgroundLayout{});
        // Scaled down so that sane sizes come up often; anyDouble also gives the extremes.
        const auto number = [&data] {
            return fuzzing::anyDouble(data) * 100;
        };
        switch (data.ConsumeIntegralInRange(0, 5)) {
        case 0:
            made.sourcePixelWidth = number();
            break;
        case 1:
            made.sourcePixelHeight = number();
            break;
        case 2:
            made.contentRect = QRectF(number(), number(), number(), number());
            break;
        case 3:
            made.borderWidth = number();
            break;
        case 4:
            made.cornerRadius = number();
            break;
        default:
            made = BackgroundLayout{number(), number(), QRectF(number(), number(), number(), number()),
                                    number(), number()};
            break;
        }
        layout = made;
    }
    const auto composed = composeBackground(image, layout, style);
    if (composed && composed->isNull())
        std::abort();
    return 0;
}
