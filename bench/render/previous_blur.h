#pragma once

#include <QImage>

namespace previous {

// Blurs the whole image in place, every row and column filtered end to end (see the .cpp).
bool gaussianBlur(QImage &image, double sigma, int maxThreads = 0);

} // namespace previous
