#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace lumisnap {

class CaptureStore;

// Gives the memory of dismissed captures back to the system. A capture's pixels are freed with
// it, but what was made from them (encoded files, copies on worker threads) stays in the
// allocator's free lists and keeps the program large. Once a dismissal has settled (the cards
// and windows it closed are gone), the heap is trimmed; a burst of dismissals trims once.
class MemoryRelease : public QObject {
    Q_OBJECT
public:
    using Trim = std::function<void()>;
    explicit MemoryRelease(CaptureStore &store, Trim trim = &trimHeap,
                           std::chrono::milliseconds settle = std::chrono::milliseconds(400),
                           QObject *parent = nullptr);

    // Whether a trim waits for dismissals to settle.
    bool isPending() const { return m_settle.isActive(); }

    // Returns the free pages of every heap of the process to the system.
    static void trimHeap();

private:
    void itemsChanged();

    CaptureStore &m_store;
    Trim m_trim;
    QTimer m_settle;
    qsizetype m_count = 0;
};

} // namespace lumisnap
