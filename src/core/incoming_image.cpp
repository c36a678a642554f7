#include "core/incoming_image.h"

#include <algorithm>

namespace lumisnap {

void IncomingImage::begin(const QImage &image)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_begun || m_failed)
            return;
        m_image = image;
        m_begun = true;
    }
    m_changed.notify_all();
}

void IncomingImage::rowsArrived(int rows)
{
    {
        const std::lock_guard lock(m_mutex);
        m_rows = std::max(m_rows, rows);
    }
    m_changed.notify_all();
}

void IncomingImage::finish(const Expected<QImage> &result)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!result || result->isNull()) {
            m_failed = true;
        } else {
            if (!m_begun)
                m_image = *result;
            m_begun = true;
            m_rows = m_image.height();
        }
    }
    m_changed.notify_all();
}

QImage IncomingImage::waitForImage() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_begun || m_failed; });
    return m_failed ? QImage() : m_image;
}

bool IncomingImage::waitForRows(int rows) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this, rows] { return m_failed || (m_begun && m_rows >= rows); });
    return !m_failed;
}

} // namespace lumisnap
