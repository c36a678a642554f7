#pragma once

#include "app/error.h"

#include <xcb/shm.h>

#include <cstddef>
#include <memory>

namespace lumisnap::x11 {

class X11Connection;

// A System V shared memory segment attached both here and in the X server. The destructor
// detaches it on both sides; the segment is marked for removal as soon as the server holds
// it, so the kernel frees it even if this process dies.
class ShmSegment {
public:
    static Expected<std::unique_ptr<ShmSegment>> create(std::shared_ptr<X11Connection> connection,
                                                        size_t size);

    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;
    ~ShmSegment();

    xcb_shm_seg_t id() const { return m_id; }
    const unsigned char *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    ShmSegment(std::shared_ptr<X11Connection> connection, unsigned char *data, size_t size)
        : m_connection(std::move(connection)), m_data(data), m_size(size)
    {
    }

    std::shared_ptr<X11Connection> m_connection;
    unsigned char *m_data;
    size_t m_size;
    xcb_shm_seg_t m_id = 0; // 0 until the server has attached it
};

} // namespace lumisnap::x11
