#pragma once

#include "core/error.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <memory>

namespace lumisnap {

// Failures of copying screen pixels straight from the compositor.
enum class ScreencopyError {
    timedOut,          // the compositor did not deliver the frames before the deadline
    failed,            // the compositor refused a frame, or the connection broke
    unsupportedFormat, // a frame came in a pixel format that is not read here
    transformedOutput, // an output is rotated or flipped: its frames are not read here
    outsideOutputs,    // the rectangle lies on no output
};

template <> struct ErrorTraits<ScreencopyError> {
    static constexpr const char *domain = "ScreencopyError";
    static QString message(ScreencopyError error);
};

// Rewrites one frame in shared memory, as the compositor wrote it, into Format_RGB32's layout in
// place: `format` is a wl_shm format code, rows are `stride` bytes apart and run from the bottom
// up when `yInverted`; afterwards they run from the top down, every pixel opaque 0xffRRGGBB.
// False, with the data untouched, when the format is not one of XRGB8888, ARGB8888, XBGR8888 and
// ABGR8888 (whose alpha is ignored: screens are opaque) or the rows are shorter than the width.
bool frameToRgb32InPlace(uchar *data, std::uint32_t format, int width, int height, int stride,
                         bool yInverted);

// Screen pixels copied by a wlroots compositor (sway and its kin) through its screen copy
// interface, over a Wayland connection of this object's own. The program's windows live on
// Xwayland, whose root coordinates are the compositor's logical coordinates: rectangles are
// given in those.
class WlrScreencopy {
public:
    // Connects to the compositor of WAYLAND_DISPLAY and learns its outputs within `deadline`.
    // nullptr when no compositor answers or it offers no screen copy.
    static std::unique_ptr<WlrScreencopy> connect(std::chrono::milliseconds deadline);
    ~WlrScreencopy();
    WlrScreencopy(const WlrScreencopy &) = delete;
    WlrScreencopy &operator=(const WlrScreencopy &) = delete;

    // The outputs in logical coordinates, as last announced.
    QList<QRect> outputRects();

    // The pixels of `logicalRect`, one frame of each output it spans, within `deadline`. The
    // picture has the resolution of the finest output it spans (twice the rectangle's size on an
    // output scaled by 2); parts that lie on no output are black. The pointer is not drawn.
    Expected<QImage> grab(const QRect &logicalRect, std::chrono::milliseconds deadline);

    struct Connection;

private:
    explicit WlrScreencopy(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

} // namespace lumisnap
