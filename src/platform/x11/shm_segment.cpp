#include "platform/x11/shm_segment.h"

#include "platform/x11/x11_connection.h"

#include "core/parallel_for.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace lumisnap::x11 {

Expected<std::unique_ptr<ShmSegment>> ShmSegment::create(const std::shared_ptr<X11Connection> &connection,
                                                         size_t size)
{
    const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0)
        return Error::system(QCoreApplication::translate("lumisnap::ShmSegment", "shmget failed: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    void *address = shmat(shmId, nullptr, 0);
    // shmat reports failure as the address -1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (address == reinterpret_cast<void *>(-1)) {
        const int savedErrno = errno;
        shmctl(shmId, IPC_RMID, nullptr);
        return Error::system(QCoreApplication::translate("lumisnap::ShmSegment", "shmat failed: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(savedErrno))));
    }
    std::unique_ptr<ShmSegment> segment(
        new ShmSegment(connection, static_cast<unsigned char *>(address), size));

    auto *c = connection->get();
    const xcb_shm_seg_t id = xcb_generate_id(c);
    const ErrorReply error(xcb_request_check(c, xcb_shm_attach_checked(c, id, uint32_t(shmId), 0)));
    // From here on only the two attachments keep the segment alive.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error || connection->hasFailed())
        return xError("ShmAttach", error.get());
    segment->m_id = id;
    return segment;
}

ShmSegment::~ShmSegment()
{
    // Detached here first: whichever side detaches last frees the pages, which takes a while for
    // a large segment, and the server can do that after our request without holding us up.
    shmdt(m_data);
    if (m_id && !m_connection->hasFailed()) {
        xcb_shm_detach(m_connection->get(), m_id);
        xcb_flush(m_connection->get());
    }
}

void mapPages(unsigned char *data, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    // Fresh pages are allocated and cleared one by one; several threads do that faster, in
    // parts taken front to back, the order in which they are filled.
    static constexpr size_t partBytes = size_t(2) << 20;
    const int parts = int((size + partBytes - 1) / partBytes);
    parallelFor(parts, std::min(availableCores(), ShmSegment::maxMappingThreads),
                [data, size](int part, int) {
                    const size_t offset = size_t(part) * partBytes;
                    // Older kernels refuse; the pages then fault in when first touched.
                    madvise(data + offset, std::min(partBytes, size - offset), MADV_POPULATE_WRITE);
                });
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

void ShmSegment::mapPages()
{
    if (!m_pagesMapped)
        x11::mapPages(m_data, m_size);
    m_pagesMapped = true;
}

namespace {

// A segment at most twice the size: a small image must not pin a large segment.
bool serves(const ShmSegment &segment, size_t size)
{
    return segment.size() >= size && segment.size() / 2 <= size;
}

} // namespace

Expected<std::unique_ptr<ShmSegment>> ShmPool::lend(size_t size)
{
    std::vector<std::unique_ptr<ShmSegment>> dropped; // destroyed outside the lock
    {
        const std::lock_guard lock(m_mutex);
        if (m_lent >= maxLent)
            return std::unique_ptr<ShmSegment>();
        const auto it =
            std::find_if(m_idle.rbegin(), m_idle.rend(),
                         [size](const std::unique_ptr<ShmSegment> &s) { return serves(*s, size); });
        if (it != m_idle.rend()) {
            auto segment = std::move(*it);
            m_idle.erase(std::next(it).base());
            ++m_lent;
            return segment;
        }
        const auto tooSmall = std::stable_partition(m_idle.begin(), m_idle.end(),
                                                    [size](const auto &s) { return s->size() >= size; });
        std::move(tooSmall, m_idle.end(), std::back_inserter(dropped));
        m_idle.erase(tooSmall, m_idle.end());
    }
    dropped.clear();
    auto segment = ShmSegment::create(m_connection, size);
    if (segment) {
        const std::lock_guard lock(m_mutex);
        ++m_lent;
    }
    return segment;
}

void ShmPool::giveBack(std::unique_ptr<ShmSegment> segment)
{
    std::unique_ptr<ShmSegment> dropped; // destroyed outside the lock
    const std::lock_guard lock(m_mutex);
    --m_lent;
    if (m_connection->hasFailed()) {
        dropped = std::move(segment);
        return;
    }
    m_idle.push_back(std::move(segment));
    if (m_idle.size() > maxIdle) {
        dropped = std::move(m_idle.front());
        m_idle.erase(m_idle.begin());
    }
}

void ShmPool::dropIdle()
{
    std::vector<std::unique_ptr<ShmSegment>> dropped; // destroyed outside the lock
    {
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_idle);
    }
}

bool ShmPool::hasIdle(size_t size) const
{
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_idle.begin(), m_idle.end(),
                       [size](const std::unique_ptr<ShmSegment> &s) { return serves(*s, size); });
}

size_t ShmPool::idleCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_idle.size();
}

int ShmPool::lentCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_lent;
}

} // namespace lumisnap::x11
