#pragma once

#include "core/error.h"

#include <xcb/shm.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lumisnap::x11 {

class X11Connection;

// Maps the pages of [data, data + size) into this process at once, on a few threads, without
// changing what they hold. Touching fresh pages one fault at a time costs much more.
void mapPages(unsigned char *data, size_t size);

// A System V shared memory segment attached both here and in the X server. The destructor
// detaches it on both sides; the segment is marked for removal as soon as the server holds
// it, so the kernel frees it even if this process dies. The destructor may run on any thread.
class ShmSegment {
public:
    static Expected<std::unique_ptr<ShmSegment>> create(const std::shared_ptr<X11Connection> &connection,
                                                        size_t size);

    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;
    ~ShmSegment();

    xcb_shm_seg_t id() const { return m_id; }
    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    size_t size() const { return m_size; }

    // Maps all of the segment's pages into this process at once, the first time only, without
    // changing its contents, so it may overlap with the server writing into it. Touching fresh
    // pages one fault at a time afterwards costs much more.
    void mapPages();
    // Beyond this many threads, mapping pages gets no faster.
    static constexpr int maxMappingThreads = 4;

private:
    ShmSegment(std::shared_ptr<X11Connection> connection, unsigned char *data, size_t size)
        : m_connection(std::move(connection)), m_data(data), m_size(size)
    {
    }

    std::shared_ptr<X11Connection> m_connection;
    unsigned char *m_data;
    size_t m_size;
    xcb_shm_seg_t m_id = 0; // 0 until the server has attached it
    bool m_pagesMapped = false;
};

// Segments that grabbed images own while they live. A released image gives its segment back
// here, so the next grabs reuse memory whose pages are already in place instead of faulting
// in fresh ones. Only a few idle segments are kept; images may be released on any thread.
class ShmPool {
public:
    static constexpr size_t maxIdle = 2;
    // Beyond this many segments held by images at once, grabs go without shared memory.
    static constexpr int maxLent = 16;

    explicit ShmPool(std::shared_ptr<X11Connection> connection) : m_connection(std::move(connection)) {}

    ShmPool(const ShmPool &) = delete;
    ShmPool &operator=(const ShmPool &) = delete;

    // A segment of at least `size` bytes for one image: an idle one that is not much larger,
    // else a new one. Idle segments too small for it are dropped. Null when maxLent segments
    // are out already.
    Expected<std::unique_ptr<ShmSegment>> lend(size_t size);
    // Takes back a segment from lend() once its image is gone (or its grab failed); keeps the
    // newest maxIdle idle segments.
    void giveBack(std::unique_ptr<ShmSegment> segment);
    // Frees every idle segment; segments still lent come back as usual.
    void dropIdle();

    // Whether lend(size) would find an idle segment, whose pages the server has touched before.
    bool hasIdle(size_t size) const;
    size_t idleCount() const;
    int lentCount() const;

private:
    std::shared_ptr<X11Connection> m_connection;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<ShmSegment>> m_idle; // oldest first
    int m_lent = 0;
};

} // namespace lumisnap::x11
