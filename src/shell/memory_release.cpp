#include "shell/memory_release.h"

#include "app/capture_store.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumisnap {

MemoryRelease::MemoryRelease(CaptureStore &store, Trim trim, std::chrono::milliseconds settle,
                             QObject *parent)
    : QObject(parent), m_store(store), m_trim(std::move(trim)), m_count(store.items().size())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_trim)
            m_trim();
    });
    connect(&store, &CaptureStore::itemsChanged, this, &MemoryRelease::itemsChanged);
}

void MemoryRelease::itemsChanged()
{
    const qsizetype count = m_store.items().size();
    if (count < m_count)
        m_settle.start();
    m_count = count;
}

void MemoryRelease::trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace lumisnap
