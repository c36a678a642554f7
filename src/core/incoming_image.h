#pragma once

#include "core/error.h"

#include <QImage>

#include <condition_variable>
#include <mutex>

namespace lumisnap {

// An image handed from the thread that receives its pixels to a thread that works on them while
// they arrive, top row first: a grab can be encoded band by band while the display server still
// sends the bands below.
class IncomingImage {
public:
    // --- The receiving thread ---
    // Hands over `image` before its pixels are final. Its rows become final in order, and the
    // receiver writes only rows not yet announced by rowsArrived.
    void begin(const QImage &image);
    // Rows [0, rows) of the image handed over are final.
    void rowsArrived(int rows);
    // Ends the receiving with its result. When nothing was handed over, a successful result is
    // handed over whole now; otherwise all rows of the image handed over become final. A failure
    // sends the waiting threads away empty-handed.
    void finish(const Expected<QImage> &result);

    // --- The working thread; both wait ---
    // The image once handed over; null once the receiving has failed.
    QImage waitForImage() const;
    // True once rows [0, rows) are final; false once the receiving has failed, as there is no
    // point in working on a part of an image that will not come whole.
    bool waitForRows(int rows) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QImage m_image;
    bool m_begun = false;
    bool m_failed = false;
    int m_rows = 0;
};

} // namespace lumisnap
