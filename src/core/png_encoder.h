#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

namespace lumisnap {

// Waits until rows [0, rows) of an image still arriving are final; false when they never will be.
using WaitForRows = std::function<bool(int rows)>;

// The one PNG encoder of the program. Returns the whole file's bytes, or nothing for an image
// without pixels. Any PNG decoder reads back exactly the image's pixels (straight alpha, 8 bits
// per channel). With `waitForRows`, the image may still be arriving from the top down: each part
// is encoded once its rows are final, and nothing is returned when they never become final.
// The work runs on up to `maxThreads` threads (the calling one included; every core when 0). The
// bytes are the same whatever the number of threads.
QByteArray encodePng(const QImage &image, const WaitForRows &waitForRows = {}, int maxThreads = 0);

} // namespace lumisnap
