#include "platform/wayland/screencopy.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include "core/logging.h"
#include "core/parallel_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lumisnap {

using Clock = std::chrono::steady_clock;

QString ErrorTraits<ScreencopyError>::message(ScreencopyError error)
{
    switch (error) {
    case ScreencopyError::timedOut:
        return QCoreApplication::translate("lumisnap::Screencopy",
                                           "The compositor did not copy the screen in time.");
    case ScreencopyError::failed:
        return QCoreApplication::translate("lumisnap::Screencopy",
                                           "The compositor could not copy the screen.");
    case ScreencopyError::unsupportedFormat:
        return QCoreApplication::translate(
            "lumisnap::Screencopy",
            "The compositor copied the screen in a pixel format Lumisnap does not read.");
    case ScreencopyError::transformedOutput:
        return QCoreApplication::translate(
            "lumisnap::Screencopy",
            "Lumisnap does not copy rotated or flipped screens straight from the compositor.");
    case ScreencopyError::outsideOutputs:
        return QCoreApplication::translate("lumisnap::Screencopy", "The area lies on no screen.");
    }
    return {};
}

bool frameToRgb32InPlace(uchar *data, std::uint32_t format, int width, int height, int stride, bool yInverted)
{
    bool swapRedBlue = false;
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        break;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        swapRedBlue = true;
        break;
    default:
        return false;
    }
    if (!data || width <= 0 || height <= 0 || stride < width * 4)
        return false;
    const auto row = [&](int y) {
        return reinterpret_cast<std::uint32_t *>(data + qsizetype(y) * stride);
    };
    const auto convert = [&](std::uint32_t *pixels) {
        if (swapRedBlue) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[x];
                pixels[x] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
            }
        } else {
            for (int x = 0; x < width; ++x)
                pixels[x] |= 0xff000000u;
        }
    };
    // On all cores: the first touch of each page of the frame costs more than the work on it.
    // A unit of work is a row, or, bottom up, a row of the top half and its mirror row.
    const int units = yInverted ? (height + 1) / 2 : height;
    constexpr int unitsPerBand = 32;
    const int bands = (units + unitsPerBand - 1) / unitsPerBand;
    parallelFor(bands, threadsFor(qint64(width) * height), [&](int band, int) {
        std::vector<std::uint32_t> spare(yInverted ? static_cast<size_t>(width) : 0);
        for (int y = band * unitsPerBand; y < std::min(units, (band + 1) * unitsPerBand); ++y) {
            const int mirror = height - 1 - y;
            if (yInverted && mirror != y) {
                std::memcpy(spare.data(), row(y), size_t(width) * 4);
                std::memcpy(row(y), row(mirror), size_t(width) * 4);
                std::memcpy(row(mirror), spare.data(), size_t(width) * 4);
                convert(row(mirror));
            }
            convert(row(y));
        }
    });
    return true;
}

namespace {

struct Output {
    std::uint32_t name = 0;
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    // From wl_output, until xdg_output says better.
    QPoint position;
    QSize mode;
    int scale = 1;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    // From xdg_output: the output in logical coordinates.
    std::optional<QPoint> logicalPosition;
    std::optional<QSize> logicalSize;

    QRect logicalRect() const
    {
        const QSize size = logicalSize ? *logicalSize : mode / std::max(1, scale);
        return {logicalPosition ? *logicalPosition : position, size};
    }

    ~Output()
    {
        if (xdgOutput)
            zxdg_output_v1_destroy(xdgOutput);
        if (output)
            wl_output_destroy(output);
    }
};

// A shared memory buffer that one frame is copied into.
struct ShmBuffer {
    int fd = -1;
    void *data = MAP_FAILED;
    size_t size = 0;
    wl_shm_pool *pool = nullptr;
    wl_buffer *buffer = nullptr;

    bool create(wl_shm *shm, std::uint32_t format, int width, int height, int stride)
    {
        size = size_t(stride) * size_t(height);
        fd = memfd_create("lumisnap-screencopy", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
            return false;
        // All pages at once: page by page, faults cost more than the copy itself.
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (data == MAP_FAILED)
            return false;
        pool = wl_shm_create_pool(shm, fd, int(size));
        buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
        return buffer != nullptr;
    }

    // A picture over the buffer's pixels, which it keeps mapped until it goes: the frame is not
    // copied once more.
    QImage takeImage(int width, int height, int stride)
    {
        struct Mapping {
            void *data;
            size_t size;
        };
        auto *mapping = new Mapping{data, size};
        data = MAP_FAILED;
        return QImage(
            static_cast<uchar *>(mapping->data), width, height, stride, QImage::Format_RGB32,
            [](void *info) {
                auto *m = static_cast<Mapping *>(info);
                munmap(m->data, m->size);
                delete m;
            },
            mapping);
    }

    ~ShmBuffer()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (pool)
            wl_shm_pool_destroy(pool);
        if (data != MAP_FAILED)
            munmap(data, size);
        if (fd >= 0)
            close(fd);
    }
};

// One frame of one output, from the request to its pixels.
struct Frame {
    zwlr_screencopy_frame_v1 *frame = nullptr;
    QRect part; // the logical rectangle it copies
    std::uint32_t format = 0;
    int width = 0, height = 0, stride = 0;
    bool shmOffered = false;
    bool offersDone = false;
    bool copyRequested = false;
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
    ShmBuffer shm;

    ~Frame()
    {
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
    }
};

// The copied frames, converted and put together into the picture of `logicalRect`.
Expected<QImage> pictureFromFrames(const std::vector<std::unique_ptr<Frame>> &frames,
                                   const QRect &logicalRect, int scale)
{
    QList<QImage> images;
    for (const auto &frame : frames) {
        if (!frame->ready)
            return frame->failed ? ScreencopyError::failed : ScreencopyError::unsupportedFormat;
        if (!frameToRgb32InPlace(static_cast<uchar *>(frame->shm.data), frame->format, frame->width,
                                 frame->height, frame->stride, frame->yInverted))
            return ScreencopyError::unsupportedFormat;
        QImage image = frame->shm.takeImage(frame->width, frame->height, frame->stride);
        const QSize size = frame->part.size() * scale;
        if (image.size() != size)
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        images.append(image);
    }
    // The rectangle on one output: that frame is the picture.
    if (frames.size() == 1 && frames.front()->part == logicalRect)
        return images.front();
    QImage picture(logicalRect.size() * scale, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (size_t i = 0; i < frames.size(); ++i)
        painter.drawImage((frames[i]->part.topLeft() - logicalRect.topLeft()) * scale, images[qsizetype(i)]);
    painter.end();
    return picture;
}

} // namespace

struct WlrScreencopy::Connection {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_shm *shm = nullptr;
    zwlr_screencopy_manager_v1 *manager = nullptr;
    std::uint32_t managerVersion = 0;
    zxdg_output_manager_v1 *xdgOutputs = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;

    ~Connection()
    {
        outputs.clear();
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (manager)
            zwlr_screencopy_manager_v1_destroy(manager);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // Reads and dispatches events until `done` holds, the deadline passes (false) or the
    // connection breaks (false).
    bool dispatchUntil(const std::function<bool()> &done, Clock::time_point deadline)
    {
        while (!done()) {
            if (wl_display_get_error(display) != 0)
                return false;
            if (wl_display_prepare_read(display) != 0) {
                if (wl_display_dispatch_pending(display) < 0)
                    return false;
                continue;
            }
            while (wl_display_flush(display) < 0 && errno == EAGAIN) {
                pollfd writable{wl_display_get_fd(display), POLLOUT, 0};
                if (poll(&writable, 1, 10) < 0)
                    break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable{wl_display_get_fd(display), POLLIN, 0};
            const int polled = left.count() > 0 ? poll(&readable, 1, int(left.count()) + 1) : 0;
            if (polled <= 0) {
                wl_display_cancel_read(display);
                if (polled < 0 && errno == EINTR)
                    continue;
                return false;
            }
            if (wl_display_read_events(display) != 0 || wl_display_dispatch_pending(display) < 0)
                return false;
        }
        return true;
    }

    // A round trip: every event the compositor sent before it has been dispatched.
    bool roundTrip(Clock::time_point deadline)
    {
        bool done = false;
        wl_callback *callback = wl_display_sync(display);
        static const wl_callback_listener listener{.done = [](void *data, wl_callback *, std::uint32_t) {
            *static_cast<bool *>(data) = true;
        }};
        wl_callback_add_listener(callback, &listener, &done);
        const bool ok = dispatchUntil([&] { return done; }, deadline);
        wl_callback_destroy(callback);
        return ok;
    }

    void addXdgOutput(Output &output)
    {
        if (!xdgOutputs || output.xdgOutput)
            return;
        output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, output.output);
        static const zxdg_output_v1_listener listener{
            .logical_position =
                [](void *data, zxdg_output_v1 *, std::int32_t x, std::int32_t y) {
                    static_cast<Output *>(data)->logicalPosition = QPoint(x, y);
                },
            .logical_size =
                [](void *data, zxdg_output_v1 *, std::int32_t width, std::int32_t height) {
                    static_cast<Output *>(data)->logicalSize = QSize(width, height);
                },
            .done = [](void *, zxdg_output_v1 *) {},
            .name = [](void *, zxdg_output_v1 *, const char *) {},
            .description = [](void *, zxdg_output_v1 *, const char *) {},
        };
        zxdg_output_v1_add_listener(output.xdgOutput, &listener, &output);
    }

    void addOutput(std::uint32_t name, std::uint32_t version)
    {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->output = static_cast<wl_output *>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
        static const wl_output_listener listener{
            .geometry =
                [](void *data, wl_output *, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                   std::int32_t, const char *, const char *, std::int32_t transform) {
                    auto *o = static_cast<Output *>(data);
                    o->position = QPoint(x, y);
                    o->transform = transform;
                },
            .mode =
                [](void *data, wl_output *, std::uint32_t flags, std::int32_t width, std::int32_t height,
                   std::int32_t) {
                    if (flags & WL_OUTPUT_MODE_CURRENT)
                        static_cast<Output *>(data)->mode = QSize(width, height);
                },
            .done = [](void *, wl_output *) {},
            .scale = [](void *data, wl_output *,
                        std::int32_t factor) { static_cast<Output *>(data)->scale = factor; },
            .name = [](void *, wl_output *, const char *) {},
            .description = [](void *, wl_output *, const char *) {},
        };
        wl_output_add_listener(output->output, &listener, output.get());
        addXdgOutput(*output);
        outputs.push_back(std::move(output));
    }

    void onGlobal(std::uint32_t name, const char *interface, std::uint32_t version)
    {
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm) {
            shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && !manager) {
            managerVersion = std::min<std::uint32_t>(version, 3);
            manager = static_cast<zwlr_screencopy_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, managerVersion));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !xdgOutputs) {
            xdgOutputs = static_cast<zxdg_output_manager_v1 *>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 2)));
            for (const auto &output : outputs)
                addXdgOutput(*output);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            addOutput(name, version);
        }
    }

    void onGlobalRemoved(std::uint32_t name)
    {
        std::erase_if(outputs,
                      [name](const std::unique_ptr<Output> &output) { return output->name == name; });
    }

    // Events that came since the last dispatch (outputs that came or went), without waiting.
    bool dispatchQueued()
    {
        if (wl_display_prepare_read(display) == 0) {
            pollfd readable{wl_display_get_fd(display), POLLIN, 0};
            if (poll(&readable, 1, 0) > 0) {
                if (wl_display_read_events(display) != 0)
                    return false;
            } else {
                wl_display_cancel_read(display);
            }
        }
        return wl_display_dispatch_pending(display) >= 0;
    }

    void listen(Frame &frame)
    {
        static const zwlr_screencopy_frame_v1_listener listener{
            .buffer =
                [](void *data, zwlr_screencopy_frame_v1 *, std::uint32_t format, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride) {
                    auto *f = static_cast<Frame *>(data);
                    f->shmOffered = true;
                    f->format = format;
                    f->width = int(width);
                    f->height = int(height);
                    f->stride = int(stride);
                },
            .flags =
                [](void *data, zwlr_screencopy_frame_v1 *, std::uint32_t flags) {
                    static_cast<Frame *>(data)->yInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
                },
            .ready = [](void *data, zwlr_screencopy_frame_v1 *, std::uint32_t, std::uint32_t,
                        std::uint32_t) { static_cast<Frame *>(data)->ready = true; },
            .failed = [](void *data,
                         zwlr_screencopy_frame_v1 *) { static_cast<Frame *>(data)->failed = true; },
            .damage = [](void *, zwlr_screencopy_frame_v1 *, std::uint32_t, std::uint32_t, std::uint32_t,
                         std::uint32_t) {},
            .linux_dmabuf = [](void *, zwlr_screencopy_frame_v1 *, std::uint32_t, std::uint32_t,
                               std::uint32_t) {},
            .buffer_done = [](void *data,
                              zwlr_screencopy_frame_v1 *) { static_cast<Frame *>(data)->offersDone = true; },
        };
        zwlr_screencopy_frame_v1_add_listener(frame.frame, &listener, &frame);
    }
};

std::unique_ptr<WlrScreencopy> WlrScreencopy::connect(std::chrono::milliseconds deadline)
{
    const Clock::time_point until = Clock::now() + deadline;
    auto connection = std::make_unique<Connection>();
    connection->display = wl_display_connect(nullptr);
    if (!connection->display)
        return nullptr;
    connection->registry = wl_display_get_registry(connection->display);
    static const wl_registry_listener listener{
        .global =
            [](void *data, wl_registry *, std::uint32_t name, const char *interface, std::uint32_t version) {
                static_cast<Connection *>(data)->onGlobal(name, interface, version);
            },
        .global_remove = [](void *data, wl_registry *,
                            std::uint32_t name) { static_cast<Connection *>(data)->onGlobalRemoved(name); },
    };
    wl_registry_add_listener(connection->registry, &listener, connection.get());
    // The globals, then what the outputs say about themselves.
    if (!connection->roundTrip(until) || !connection->manager || !connection->shm ||
        !connection->roundTrip(until)) {
        qCDebug(logPortal) << "no screen copy from the compositor";
        return nullptr;
    }
    qCDebug(logPortal) << "screen copy from the compositor, version" << connection->managerVersion << "with"
                       << connection->outputs.size() << "outputs";
    return std::unique_ptr<WlrScreencopy>(new WlrScreencopy(std::move(connection)));
}

WlrScreencopy::WlrScreencopy(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

WlrScreencopy::~WlrScreencopy() = default;

QList<QRect> WlrScreencopy::outputRects()
{
    m_connection->dispatchQueued();
    QList<QRect> rects;
    for (const auto &output : m_connection->outputs)
        rects.append(output->logicalRect());
    return rects;
}

Expected<QImage> WlrScreencopy::grab(const QRect &logicalRect, std::chrono::milliseconds deadline)
{
    const Clock::time_point until = Clock::now() + deadline;
    Connection &c = *m_connection;
    if (!c.dispatchQueued())
        return ScreencopyError::failed;

    // One frame of the part of each output that the rectangle covers.
    std::vector<std::unique_ptr<Frame>> frames;
    int scale = 1;
    for (const auto &output : c.outputs) {
        const QRect part = output->logicalRect().intersected(logicalRect);
        if (part.isEmpty())
            continue;
        if (output->transform != WL_OUTPUT_TRANSFORM_NORMAL)
            return ScreencopyError::transformedOutput;
        scale = std::max(scale, output->scale);
        auto frame = std::make_unique<Frame>();
        frame->part = part;
        const QPoint local = part.topLeft() - output->logicalRect().topLeft();
        frame->frame = zwlr_screencopy_manager_v1_capture_output_region(
            c.manager, 0, output->output, local.x(), local.y(), part.width(), part.height());
        c.listen(*frame);
        frames.push_back(std::move(frame));
    }
    if (frames.empty())
        return ScreencopyError::outsideOutputs;

    // Each frame names its buffer (all of them, then "done", from version 3 on); it is copied
    // into one of ours as soon as it has.
    const bool offersEnd = c.managerVersion >= 3;
    bool brokenBuffer = false;
    const auto copyWhenOffered = [&] {
        for (const auto &frame : frames) {
            if (frame->copyRequested || frame->failed || !frame->shmOffered ||
                (offersEnd && !frame->offersDone))
                continue;
            frame->copyRequested = true;
            if (!frame->shm.create(c.shm, frame->format, frame->width, frame->height, frame->stride)) {
                brokenBuffer = true;
                continue;
            }
            zwlr_screencopy_frame_v1_copy(frame->frame, frame->shm.buffer);
        }
        if (brokenBuffer)
            return true;
        return std::all_of(frames.begin(), frames.end(), [](const auto &frame) {
            return frame->failed || frame->ready || (frame->offersDone && !frame->shmOffered);
        });
    };
    QElapsedTimer elapsed;
    elapsed.start();
    if (!c.dispatchUntil(copyWhenOffered, until))
        return wl_display_get_error(c.display) != 0 ? ScreencopyError::failed : ScreencopyError::timedOut;
    if (brokenBuffer)
        return ScreencopyError::failed;

    qCDebug(logPortal) << frames.size() << "frames copied in" << elapsed.elapsed() << "ms";
    return pictureFromFrames(frames, logicalRect, scale);
}

} // namespace lumisnap
