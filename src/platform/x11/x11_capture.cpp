#include "app/capture_error.h"
#include "platform/x11/shm_segment.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"

#include <xcb/composite.h>

#include <QtEndian>

#include <cstring>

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
        QStringLiteral("Unsupported screen format: depth %1; only 24-bit and 32-bit TrueColor "
                       "screens with 32 bits per pixel can be captured")
            .arg(depth));
}

bool serverSwapsBytes(const X11Connection &connection)
{
    const bool serverLittle = xcb_get_setup(connection.get())->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    return serverLittle != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
}

// A new image of `size` holding the server's pixels (32 bits each, rows packed). Opaque images
// get their unused top byte set so that every pixel is opaque in memory too.
Expected<QImage> toImage(const X11Connection &connection, const unsigned char *source, QSize size,
                         bool keepAlpha)
{
    QImage image(size, keepAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return Error::system(
            QStringLiteral("Not enough memory for a %1x%2 image").arg(size.width()).arg(size.height()));
    const bool swapBytes = serverSwapsBytes(connection);
    const qsizetype count = qsizetype(size.width()) * size.height();
    auto *destination = reinterpret_cast<quint32 *>(image.bits());
    if (!swapBytes && keepAlpha) {
        std::memcpy(destination, source, size_t(count) * 4);
        return image;
    }
    const quint32 alpha = keepAlpha ? 0 : 0xff000000u;
    for (qsizetype i = 0; i < count; ++i) {
        quint32 pixel;
        std::memcpy(&pixel, source + i * 4, 4);
        destination[i] = (swapBytes ? qbswap(pixel) : pixel) | alpha;
    }
    return image;
}

} // namespace

Expected<QImage> X11Platform::grabWithShm(xcb_drawable_t drawable, const QRect &rect, bool keepAlpha)
{
    auto *c = m_connection->get();
    ErrorReply error;
    const auto answer =
        reply(c, xcb_shm_get_image_reply,
              xcb_shm_get_image(c, drawable, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                                uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm->id(), 0),
              &error);
    if (!answer)
        return xError("ShmGetImage", error.get());
    return toImage(*m_connection, m_shm->data(), rect.size(), keepAlpha);
}

Expected<QImage> X11Platform::grabWithGetImage(xcb_drawable_t drawable, const QRect &rect, bool keepAlpha)
{
    auto *c = m_connection->get();
    ErrorReply error;
    const auto answer =
        reply(c, xcb_get_image_reply,
              xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()),
                            uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
              &error);
    if (!answer)
        return xError("GetImage", error.get());
    if (size_t(xcb_get_image_data_length(answer.get())) < size_t(rect.width()) * size_t(rect.height()) * 4)
        return Error::system(QStringLiteral("The X server sent a short image"));
    return toImage(*m_connection, xcb_get_image_data(answer.get()), rect.size(), keepAlpha);
}

Expected<QImage> X11Platform::grabDrawable(xcb_drawable_t drawable, uint8_t depth, const QRect &rect)
{
    if (const auto unsupported = checkPixelFormat(*m_connection, depth))
        return *unsupported;
    const bool keepAlpha = depth == 32;
    const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
    if (m_connection->extensions().shm && (!m_shm || m_shm->size() < needed)) {
        m_shm.reset();
        auto segment = ShmSegment::create(m_connection, needed);
        if (segment)
            m_shm = std::move(*segment);
        else if (m_connection->hasFailed())
            return m_connection->lostError();
        else // the server cannot share memory with us (remote, or another user's): plain GetImage from now on
            m_connection->disableShm();
    }
    return m_connection->extensions().shm ? grabWithShm(drawable, rect, keepAlpha)
                                          : grabWithGetImage(drawable, rect, keepAlpha);
}

Expected<QImage> X11Platform::grabRootRect(const QRect &rootRect)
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
    auto image = grabDrawable(m_connection->root(), root->depth, clipped);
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
    if (visible.isEmpty())
        return CaptureError::windowUnavailable;
    auto image = grabDrawable(root, rootGeometry->depth, visible);
    if (!image && m_connection->hasFailed())
        return m_connection->lostError();
    return image;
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

} // namespace lumisnap
