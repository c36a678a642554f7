#include "core/capture_error.h"
#include "core/logging.h"
#include "platform/x11/shm_segment.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <xcb/composite.h>

#include <QtEndian>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>

namespace lumisnap {

using namespace x11;

namespace {

// The layout of 32-bit pixels that we can hand to QImage as they are: TrueColor with 8 bits per
// channel in the usual masks, 32 bits per pixel. Depth 32 adds alpha in the top byte.
std::optional<Error> checkPixelFormat(const X11Connection &connection, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(connection.get());
    bool fourBytes = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            fourBytes = it.data->bits_per_pixel == 32;
    }
    const xcb_screen_t *screen = connection.screen();
    const xcb_visualtype_t *visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0 && !visual; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    const bool trueColor = visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                           visual->blue_mask == 0xff;
    if ((depth == 24 || depth == 32) && fourBytes && trueColor)
        return std::nullopt;
    return Error::system(
        QCoreApplication::translate("lumisnap::X11Capture",
                                    "Unsupported screen format: depth %1; only 24-bit and 32-bit TrueColor "
                                    "screens with 32 bits per pixel can be captured")
            .arg(depth));
}

// Grabs this large and larger are read in bands of about this many bytes.
constexpr qsizetype bandBytes = qsizetype(4) << 20;
constexpr int maxBands = 8;

bool serverSwapsBytes(const X11Connection &connection)
{
    const bool serverLittle = xcb_get_setup(connection.get())->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    return serverLittle != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
}

// A grab that finds no idle segment of its size goes through a small one instead, two bands of
// about this many bytes that the server fills in turn while the other is copied out: the server
// then touches few fresh pages, each of which costs it a page fault, and the image's own memory
// comes in large pages where the system gives them.
constexpr qsizetype stagingBandBytes = qsizetype(2) << 20;
// Only grabs this large and larger go through staging.
constexpr qsizetype stagingMinimumBytes = 4 * stagingBandBytes;

// Memory for a staged grab's pixels, which its image owns.
struct PixelMemory {
    unsigned char *data = nullptr;
    size_t size = 0;
};

void freePixelMemory(void *info)
{
    const std::unique_ptr<PixelMemory> memory(static_cast<PixelMemory *>(info));
    ::munmap(memory->data, memory->size);
}

// Fresh memory of `size` bytes, its pages mapped; null when there is none.
PixelMemory *allocatePixelMemory(size_t size)
{
    void *data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    ::madvise(data, size, MADV_HUGEPAGE);
#endif
    mapPages(static_cast<unsigned char *>(data), size);
    return new PixelMemory{static_cast<unsigned char *>(data), size};
}

// Puts the server's pixels (32 bits each, rows packed) right in place: our byte order, and the
// unused top byte of opaque pixels set so that every pixel is opaque in memory too.
void fixPixels(unsigned char *bits, qsizetype count, bool swapBytes, bool keepAlpha)
{
    auto *pixels = reinterpret_cast<quint32 *>(bits);
    const quint32 alpha = keepAlpha ? 0 : 0xff000000u;
    if (swapBytes) {
        for (qsizetype i = 0; i < count; ++i)
            pixels[i] = qbswap(pixels[i]) | alpha;
    } else if (!keepAlpha) {
        for (qsizetype i = 0; i < count; ++i)
            pixels[i] |= alpha;
    }
}

// fixPixels of `count` pixels at `from`, written to `to` instead.
void copyPixels(const unsigned char *from, unsigned char *to, qsizetype count, bool swapBytes, bool keepAlpha)
{
    if (!swapBytes && keepAlpha) {
        std::memcpy(to, from, size_t(count) * 4);
        return;
    }
    const auto *in = reinterpret_cast<const quint32 *>(from);
    auto *out = reinterpret_cast<quint32 *>(to);
    const quint32 alpha = keepAlpha ? 0 : 0xff000000u;
    if (swapBytes) {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = qbswap(in[i]) | alpha;
    } else {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = in[i] | alpha;
    }
}

// An image over `bits`, which the image owns from now on: `release(info)` runs when the last
// copy of the image is gone, on whichever thread drops it.
Expected<QImage> wrapPixels(unsigned char *bits, QSize size, bool keepAlpha, QImageCleanupFunction release,
                            void *info)
{
    QImage image(bits, size.width(), size.height(), qsizetype(size.width()) * 4,
                 keepAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, release, info);
    if (image.isNull()) {
        release(info);
        return Error::system(QCoreApplication::translate("lumisnap::X11Capture", "Cannot make a %1x%2 image")
                                 .arg(size.width())
                                 .arg(size.height()));
    }
    return image;
}

// A segment lent to an image; it goes back to the pool when the image is released, or away
// with it when the platform is gone.
struct SegmentLease {
    std::unique_ptr<ShmSegment> segment;
    std::weak_ptr<ShmPool> pool;
};

void endLease(void *info)
{
    const std::unique_ptr<SegmentLease> lease(static_cast<SegmentLease *>(info));
    if (const auto pool = lease->pool.lock())
        pool->giveBack(std::move(lease->segment));
}

void freeReply(void *reply)
{
    std::free(reply);
}

} // namespace

Expected<QImage> X11Platform::grabWithShm(quint32 drawable, const QRect &rect, bool keepAlpha,
                                          std::unique_ptr<ShmSegment> segment, IncomingImage *incoming)
{
    auto *c = m_connection->get();
    // Large grabs go in bands of rows, each its own request, so that fixing the pixels of one
    // band, and whatever the caller does with them, overlaps with the server copying the next.
    const qsizetype rowBytes = qsizetype(rect.width()) * 4;
    const int bands = std::clamp(int(rowBytes * rect.height() / bandBytes), 1, maxBands);
    const auto bandTop = [&](int band) {
        return int(qint64(rect.height()) * band / bands);
    };
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    for (int band = 0; band < bands; ++band) {
        const int top = bandTop(band);
        cookies.push_back(xcb_shm_get_image(c, drawable, int16_t(rect.x()), int16_t(rect.y() + top),
                                            uint16_t(rect.width()), uint16_t(bandTop(band + 1) - top), ~0u,
                                            XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id(),
                                            uint32_t(top * rowBytes)));
    }
    // While the server fills a new segment, map its pages here too, ready for fixPixels.
    xcb_flush(c);
    segment->mapPages();
    unsigned char *bits = segment->data();
    // From here on the image owns the segment, and gives it back to the pool when released.
    Expected<QImage> image =
        wrapPixels(bits, rect.size(), keepAlpha, endLease, new SegmentLease{std::move(segment), m_shmPool});
    if (!image) {
        for (const xcb_shm_get_image_cookie_t cookie : cookies)
            xcb_discard_reply(c, cookie.sequence);
        return image;
    }
    if (incoming)
        incoming->begin(*image);
    const bool swapBytes = serverSwapsBytes(*m_connection);
    for (int band = 0; band < bands; ++band) {
        ErrorReply error;
        const auto answer = reply(c, xcb_shm_get_image_reply, cookies[size_t(band)], &error);
        if (!answer) {
            for (int rest = band + 1; rest < bands; ++rest)
                xcb_discard_reply(c, cookies[size_t(rest)].sequence);
            return xError("ShmGetImage", error.get());
        }
        const int top = bandTop(band);
        fixPixels(bits + top * rowBytes, qsizetype(rect.width()) * (bandTop(band + 1) - top), swapBytes,
                  keepAlpha);
        if (incoming)
            incoming->rowsArrived(bandTop(band + 1));
    }
    return image;
}

Expected<QImage> X11Platform::grabThroughStaging(quint32 drawable, const QRect &rect, bool keepAlpha,
                                                 std::unique_ptr<ShmSegment> staging, IncomingImage *incoming)
{
    auto *c = m_connection->get();
    // The staging segment goes back to the pool when the grab is done, whichever way.
    struct GiveBack {
        ShmPool &pool;
        std::unique_ptr<ShmSegment> segment;
        ~GiveBack() { pool.giveBack(std::move(segment)); }
    } lease{*m_shmPool, std::move(staging)};
    ShmSegment &segment = *lease.segment;
    const qsizetype rowBytes = qsizetype(rect.width()) * 4;
    const int bandRows = stagingBandRows(rect);
    const qsizetype halfBytes = qsizetype(bandRows) * rowBytes;
    const int bands = (rect.height() + bandRows - 1) / bandRows;
    const auto rowsOf = [&](int band) {
        return std::min(bandRows, rect.height() - band * bandRows);
    };
    const auto request = [&](int band) {
        return xcb_shm_get_image(c, drawable, int16_t(rect.x()), int16_t(rect.y() + band * bandRows),
                                 uint16_t(rect.width()), uint16_t(rowsOf(band)), ~0u,
                                 XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id(), uint32_t((band % 2) * halfBytes));
    };
    std::array<xcb_shm_get_image_cookie_t, 2> cookies{};
    for (int band = 0; band < std::min(bands, 2); ++band)
        cookies[size_t(band)] = request(band);
    const auto discardFrom = [&](int band) {
        for (int rest = band; rest < std::min(bands, band + 2); ++rest)
            xcb_discard_reply(c, cookies[size_t(rest % 2)].sequence);
    };
    // While the server fills the first bands, map the pages here.
    xcb_flush(c);
    segment.mapPages();
    const size_t size = size_t(rowBytes) * size_t(rect.height());
    PixelMemory *memory = allocatePixelMemory(size);
    if (!memory) {
        discardFrom(0);
        return Error::system(QCoreApplication::translate("lumisnap::X11Capture", "Cannot make a %1x%2 image")
                                 .arg(rect.width())
                                 .arg(rect.height()));
    }
    unsigned char *bits = memory->data;
    Expected<QImage> image = wrapPixels(bits, rect.size(), keepAlpha, freePixelMemory, memory);
    if (!image) {
        discardFrom(0);
        return image;
    }
    if (incoming)
        incoming->begin(*image);
    const bool swapBytes = serverSwapsBytes(*m_connection);
    for (int band = 0; band < bands; ++band) {
        ErrorReply error;
        const auto answer = reply(c, xcb_shm_get_image_reply, cookies[size_t(band % 2)], &error);
        if (!answer) {
            discardFrom(band + 1);
            return xError("ShmGetImage", error.get());
        }
        const qsizetype top = qsizetype(band) * bandRows;
        copyPixels(segment.data() + (band % 2) * halfBytes, bits + top * rowBytes,
                   qsizetype(rect.width()) * rowsOf(band), swapBytes, keepAlpha);
        // This half is free again: the band after next goes there.
        if (band + 2 < bands) {
            cookies[size_t(band % 2)] = request(band + 2);
            xcb_flush(c);
        }
        if (incoming)
            incoming->rowsArrived(int(top) + rowsOf(band));
    }
    return image;
}

int X11Platform::stagingBandRows(const QRect &rect)
{
    return int(std::clamp<qsizetype>(stagingBandBytes / (qsizetype(rect.width()) * 4), 1, rect.height()));
}

Expected<QImage> X11Platform::grabWithGetImage(quint32 drawable, const QRect &rect, bool keepAlpha)
{
    auto *c = m_connection->get();
    ErrorReply error;
    auto answer =
        reply(c, xcb_get_image_reply,
              xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()),
                            uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
              &error);
    if (!answer)
        return xError("GetImage", error.get());
    if (size_t(xcb_get_image_data_length(answer.get())) < size_t(rect.width()) * size_t(rect.height()) * 4)
        return Error::system(
            QCoreApplication::translate("lumisnap::X11Capture", "The X server sent a short image"));
    // The pixels stay in the reply, which the image frees.
    unsigned char *bits = xcb_get_image_data(answer.get());
    fixPixels(bits, qsizetype(rect.width()) * rect.height(), serverSwapsBytes(*m_connection), keepAlpha);
    return wrapPixels(bits, rect.size(), keepAlpha, freeReply, answer.release());
}

Expected<QImage> X11Platform::grabDrawable(quint32 drawable, quint8 depth, const QRect &rect,
                                           IncomingImage *incoming)
{
    if (const auto unsupported = checkPixelFormat(*m_connection, depth))
        return *unsupported;
    const bool keepAlpha = depth == 32;
    const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
    if (m_connection->extensions().shm) {
        if (!m_shmPool)
            m_shmPool = std::make_shared<ShmPool>(m_connection);
        // A grab that the caller takes as it arrives (a one-shot command) and that finds no
        // segment of its size whose pages the server has touched before goes through staging.
        if (incoming && qsizetype(needed) >= stagingMinimumBytes && !m_shmPool->hasIdle(needed)) {
            auto staging = m_shmPool->lend(size_t(2 * stagingBandRows(rect)) * size_t(rect.width()) * 4);
            if (staging && *staging) {
                qCDebug(logX11) << "grab" << rect << "of" << Qt::showbase << Qt::hex << drawable
                                << "through shared memory, band by band";
                return grabThroughStaging(drawable, rect, keepAlpha, std::move(*staging), incoming);
            }
        }
        auto segment = m_shmPool->lend(needed);
        if (segment && *segment) {
            qCDebug(logX11) << "grab" << rect << "of" << Qt::showbase << Qt::hex << drawable
                            << "through shared memory";
            return grabWithShm(drawable, rect, keepAlpha, std::move(*segment), incoming);
        }
        if (!segment && m_connection->hasFailed())
            return m_connection->lostError();
        // The server cannot share memory with us (remote, or another user's): plain GetImage
        // from now on. While images hold segments, the failure may be a system limit instead.
        if (!segment && m_shmPool->lentCount() == 0) {
            qCWarning(logX11).noquote() << "no shared memory with the X server:" << segment.error().message()
                                        << "- grabbing through GetImage from now on";
            m_connection->disableShm();
        }
        // Otherwise (too many segments out, or none to be had now) this one comes in the reply.
    }
    qCDebug(logX11) << "grab" << rect << "of" << Qt::showbase << Qt::hex << drawable << "through GetImage";
    return grabWithGetImage(drawable, rect, keepAlpha);
}

Expected<QImage> X11Platform::grabRootRect(const QRect &rootRect)
{
    return grabRoot(rootRect, nullptr);
}

Expected<QImage> X11Platform::grabRootRectIncrementally(const QRect &rootRect, IncomingImage &incoming)
{
    return grabRoot(rootRect, &incoming);
}

Expected<QImage> X11Platform::grabRoot(const QRect &rootRect, IncomingImage *incoming)
{
    if (m_connection->hasFailed())
        return m_connection->lostError();
    m_connection->drainEvents();
    auto *c = m_connection->get();
    const auto root = reply(c, xcb_get_geometry_reply, xcb_get_geometry(c, m_connection->root()));
    if (!root)
        return m_connection->hasFailed() ? m_connection->lostError() : xError("GetGeometry", nullptr);
    const QRect clipped = rootRect.normalized().intersected(QRect(0, 0, root->width, root->height));
    if (clipped.isEmpty())
        return CaptureError::emptyCapture;
    auto image = grabDrawable(m_connection->root(), root->depth, clipped, incoming);
    if (!image && m_connection->hasFailed())
        return m_connection->lostError();
    return image;
}

Expected<QImage> X11Platform::grabWindow(quint32 windowNumber)
{
    if (m_connection->hasFailed())
        return m_connection->lostError();
    m_connection->drainEvents();
    auto *c = m_connection->get();
    const xcb_window_t root = m_connection->root();

    // The window manager's frame: the ancestor that is a child of the root.
    xcb_window_t frame = windowNumber;
    for (;;) {
        const auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, frame));
        if (!tree)
            return m_connection->hasFailed() ? m_connection->lostError()
                                             : Error(CaptureError::windowUnavailable);
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        frame = tree->parent;
    }
    if (frame == root)
        return CaptureError::windowUnavailable;

    const auto attributesCookie = xcb_get_window_attributes(c, frame);
    const auto geometryCookie = xcb_get_geometry(c, frame);
    const auto positionCookie = xcb_translate_coordinates(c, frame, root, 0, 0);
    const auto rootGeometryCookie = xcb_get_geometry(c, root);
    const auto attributes = reply(c, xcb_get_window_attributes_reply, attributesCookie);
    const auto geometry = reply(c, xcb_get_geometry_reply, geometryCookie);
    const auto position = reply(c, xcb_translate_coordinates_reply, positionCookie);
    const auto rootGeometry = reply(c, xcb_get_geometry_reply, rootGeometryCookie);
    if (m_connection->hasFailed())
        return m_connection->lostError();
    if (!attributes || !geometry || !position || !rootGeometry ||
        attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return CaptureError::windowUnavailable;
    const int border = geometry->border_width;
    const QSize outerSize(geometry->width + 2 * border, geometry->height + 2 * border);

    if (m_connection->extensions().composite && isCompositing()) {
        // The window's own pixmap holds all of it, covered and off-screen parts included.
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        const ErrorReply error(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap)));
        qCDebug(logX11) << "window" << Qt::showbase << Qt::hex << windowNumber << "frame" << frame
                        << "from its composite pixmap:" << (error ? "not redirected" : "named");
        if (!error) {
            auto image = grabDrawable(pixmap, geometry->depth, QRect(QPoint(0, 0), outerSize));
            xcb_free_pixmap(c, pixmap);
            xcb_flush(c);
            if (m_connection->hasFailed())
                return m_connection->lostError();
            if (image)
                return image;
        }
        // Not redirected after all: read it from the screen like without compositing.
    }

    const QRect outer(QPoint(position->dst_x - border, position->dst_y - border), outerSize);
    const QRect visible = outer.intersected(QRect(0, 0, rootGeometry->width, rootGeometry->height));
    qCDebug(logX11) << "window" << Qt::showbase << Qt::hex << windowNumber << Qt::dec
                    << "read from the screen:" << visible << "of" << outer;
    if (visible.isEmpty())
        return CaptureError::windowUnavailable;
    auto image = grabDrawable(root, rootGeometry->depth, visible);
    if (!image && m_connection->hasFailed())
        return m_connection->lostError();
    return image;
}

WindowPresence X11Platform::windowPresence(quint32 windowNumber) const
{
    if (m_connection->hasFailed())
        return WindowPresence::unknown;
    auto *c = m_connection->get();
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        if (it.data->root == windowNumber)
            return WindowPresence::rootWindow;
    }
    // Walk up to the frame, the child of the root: a client inside an unmapped frame is hidden.
    xcb_window_t window = windowNumber;
    for (;;) {
        const auto attributes =
            reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
        const auto tree = reply(c, xcb_query_tree_reply, xcb_query_tree(c, window));
        if (m_connection->hasFailed())
            return WindowPresence::unknown;
        if (!attributes || !tree)
            return window == windowNumber ? WindowPresence::noSuchWindow : WindowPresence::unknown;
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return WindowPresence::notShown;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return WindowPresence::shown;
        window = tree->parent;
    }
}

bool X11Platform::isCompositing() const
{
    if (m_connection->hasFailed())
        return false;
    auto *c = m_connection->get();
    const auto owner =
        reply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, m_connection->atoms().netWmCmS));
    return owner && owner->owner != XCB_NONE;
}

bool X11Platform::preflightScreenCaptureAccess()
{
    if (m_connection->hasFailed())
        return false;
    auto *c = m_connection->get();
    const auto answer =
        reply(c, xcb_get_image_reply,
              xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection->root(), 0, 0, 1, 1, ~0u));
    return answer != nullptr;
}

bool X11Platform::requestScreenCaptureAccess()
{
    return preflightScreenCaptureAccess();
}

void X11Platform::releaseIdleMemory()
{
    if (m_shmPool)
        m_shmPool->dropIdle();
}

} // namespace lumisnap
