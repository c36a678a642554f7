#pragma once

#include <QImage>
#include <QRect>

namespace lumisnap {

// A Gaussian blur of 32-bit premultiplied images that treats the image as extended infinitely by
// repeating its edge pixels. A recursive filter (fourth-order Deriche, as two damped-oscillator
// pairs run forwards and backwards), so the cost does not depend on sigma.
//
// The filter is separable and runs as two passes. The rows pass filters every row along x from
// one end of the image to the other and stores the result as 8-bit pixels; the columns pass then
// filters every column of that along y from top to bottom. A blurred pixel thus reads its whole
// row and, through the rows pass, the whole image. The passes are also offered on their own: a
// caller that keeps the rows pass's result can blur any rectangle again at the cost of its
// columns alone, with the very pixels the whole blur has there.

// Blurs the whole image in place: the rows pass over every row, then the columns pass over every
// column. Runs on up to `maxThreads` threads (0: as many as the process may use). Images in other
// formats than Format_ARGB32_Premultiplied, and sigmas that are not positive, leave the image
// unchanged and give false.
bool gaussianBlur(QImage &image, double sigma, int maxThreads = 0);

// The rows pass over rows [fromRow, toRow) of `image` (clipped to it), in place; the other rows
// are left as they are. A row's result depends on that row alone, so redoing some rows after
// their input changed gives what the pass over the whole changed image gives. Same failures as
// gaussianBlur.
bool gaussianBlurRows(QImage &image, double sigma, int fromRow, int toRow, int maxThreads = 0);

// The columns pass over the columns of `rect`: each column of `rows` (the rows pass's result, left
// unchanged) is filtered over the image's whole height, and the pixels of `rect` (clipped to the
// image) come back as a new Format_ARGB32_Premultiplied image of that size. After the rows pass,
// these are exactly the pixels gaussianBlur gives there. Null for an empty rectangle and for the
// failures of gaussianBlur.
QImage gaussianBlurColumns(const QImage &rows, double sigma, const QRect &rect, int maxThreads = 0);

} // namespace lumisnap
