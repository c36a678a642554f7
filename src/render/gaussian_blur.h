#pragma once

#include <QImage>

namespace lumisnap {

// Blurs a 32-bit premultiplied image in place with a Gaussian of the given sigma (in pixels),
// treating the image as extended infinitely by repeating its edge pixels. A recursive filter
// (fourth-order Deriche, as two damped-oscillator pairs run forwards and backwards), so the cost
// does not depend on sigma. Runs on up to `maxThreads` threads (0: as many as the machine has).
// Images in other formats are left unchanged and false is returned.
bool gaussianBlur(QImage &image, double sigma, int maxThreads = 0);

} // namespace lumisnap
