// An Auto-Scroll capture of 20 sections of a 1600 x 900 region against a scripted driver whose
// waits really sleep: the waits the loop prescribes, divided by the time from Start to the final
// image. Everything else (capturing, stitching, previews, composing) is overhead; the closer the
// ratio is to 1, the better it hides inside the waits.
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_model.h"
#include "textured_page.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

using namespace lumisnap;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    constexpr int width = 1600;
    constexpr int height = 900;
    constexpr int sections = 20;
    const int step = int(ScrollingCaptureModel::scrollDistance(height));

    auto scripted = std::make_unique<testing::ScriptedScrollDriver>();
    testing::ScriptedScrollDriver &driver = *scripted;
    driver.page = testing::texturedRows(width, 0, height + (sections + 1) * step, 11);
    driver.viewportHeight = height;
    driver.realWaits = true;
    int settles = 0;

    auto created =
        ScrollingCaptureModel::create(driver.frameAt(0), QRectF(0, 0, width, height), std::move(scripted));
    if (!created) {
        std::fprintf(stderr, "scroll-overhead: %s\n", qPrintable(created.error().message()));
        return 1;
    }
    ScrollingCaptureModel &model = **created;
    // Done is pressed during the last section's wait.
    driver.onEvent = [&](const QString &event) {
        if (event == QLatin1String("wait 650") && ++settles == sections)
            model.finish();
    };
    QElapsedTimer elapsed;
    int finalHeight = 0;
    model.setOnEnd([&](std::optional<QImage> image) {
        finalHeight = image ? image->height() : -1;
        app.quit();
    });
    elapsed.start();
    model.start();
    app.exec();
    const double total = elapsed.nsecsElapsed() / 1e9;
    const double waits = std::chrono::duration<double>(driver.totalWait).count();
    const int expectedHeight = height + sections * step;
    if (finalHeight != expectedHeight) {
        std::fprintf(stderr, "scroll-overhead: final image %d rows tall, expected %d\n", finalHeight,
                     expectedHeight);
        return 1;
    }
    std::printf("scroll-overhead: %.2fx vs waits (%d sections of %dx%d, waits %.2f s, total %.2f s, "
                "overhead %.0f ms per section)\n",
                waits / total, sections, width, height, waits, total, (total - waits) * 1000 / sections);
    return 0;
}
