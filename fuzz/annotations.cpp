// renderAnnotations with arbitrary marks: every tool, colour and width, coordinates anywhere
// (far outside the image, NaN, infinite), any text, on images of any format and ratio. The
// editor's preview, brought there by adding marks to some of them and undoing them again, has
// the very pixels the render of its redactions has.

#include "fuzz_support.h"
#include "render/annotation_preview_cache.h"
#include "render/annotation_renderer.h"

#include <cstdlib>

using namespace lumisnap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzzing::ensureApplication();
    FuzzedDataProvider data(bytes, size);
    const int width = data.ConsumeIntegralInRange(1, 200);
    const int height = data.ConsumeIntegralInRange(1, 200);
    QImage base = fuzzing::anyImage(data, width, height, fuzzing::anyImageFormat(data));
    static constexpr std::array ratios = {1.0, 1.25, 2.0, 3.0};
    base.setDevicePixelRatio(data.PickValueInArray(ratios));

    QList<Annotation> annotations;
    const int count = data.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count; ++i) {
        Annotation mark;
        mark.tool = data.PickValueInArray(allAnnotationTools);
        mark.color = data.PickValueInArray(allAnnotationColors);
        mark.width = data.PickValueInArray(allStrokeWidths);
        mark.start = QPointF(fuzzing::anyDouble(data), fuzzing::anyDouble(data));
        mark.end = QPointF(fuzzing::anyDouble(data), fuzzing::anyDouble(data));
        if (data.ConsumeBool())
            mark.text = QString::fromStdString(data.ConsumeRandomLengthString(40));
        annotations << mark;
    }
    const auto rendered = renderAnnotations(base, annotations);
    if (rendered &&
        (rendered->size() != base.size() || rendered->devicePixelRatio() != base.devicePixelRatio()))
        std::abort();

    QList<Annotation> redactions;
    for (const Annotation &mark : std::as_const(annotations)) {
        if (isRedaction(mark.tool))
            redactions << mark;
    }
    const qsizetype shown = data.ConsumeIntegralInRange<qsizetype>(0, redactions.size());
    AnnotationPreviewCache preview;
    for (const QList<Annotation> &step : {redactions.first(shown), redactions, redactions.first(shown)}) {
        if (!preview.update(base, step, false, CaptureBackgroundStyle::coast))
            return 0;
        if (step.isEmpty())
            continue;
        // Marks that change nothing leave the preview the source itself, in its own format.
        const auto expected = renderAnnotations(base, step);
        if (!expected ||
            preview.raster()->image.convertToFormat(QImage::Format_ARGB32_Premultiplied) != *expected)
            std::abort();
    }
    return 0;
}
