#include "platform/x11/shm_segment.h"

#include "platform/x11/x11_connection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

namespace lumisnap::x11 {

Expected<std::unique_ptr<ShmSegment>> ShmSegment::create(std::shared_ptr<X11Connection> connection,
                                                         size_t size)
{
    const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0)
        return Error::system(
            QStringLiteral("shmget failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    void *address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        const int savedErrno = errno;
        shmctl(shmId, IPC_RMID, nullptr);
        return Error::system(
            QStringLiteral("shmat failed: %1").arg(QString::fromLocal8Bit(std::strerror(savedErrno))));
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
    if (m_id && !m_connection->hasFailed()) {
        xcb_shm_detach(m_connection->get(), m_id);
        xcb_flush(m_connection->get());
    }
    shmdt(m_data);
}

} // namespace lumisnap::x11
