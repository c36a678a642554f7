#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace lumisnap {

// The cores this process may run on (fewer than the machine's under `taskset` or a container's
// CPU set).
inline int availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Threads worth using for work on `pixels` pixels: one for small images, else the machine's
// cores, at most `maxThreads` when that is positive.
inline int threadsFor(long long pixels, int maxThreads = 0)
{
    if (pixels < 256LL * 1024)
        return 1;
    const int cores = availableCores();
    return maxThreads > 0 ? std::min(maxThreads, cores) : cores;
}

// Runs body(index, worker) for index in [0, count) on up to `threads` threads; worker is the
// calling thread's number in [0, threads), so that each can own its scratch memory.
template <typename Body> void parallelFor(int count, int threads, const Body &body)
{
    threads = std::clamp(threads, 1, std::max(1, count));
    std::atomic<int> nextIndex{0};
    auto work = [&](int worker) {
        for (int i = nextIndex++; i < count; i = nextIndex++)
            body(i, worker);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (auto &thread : pool)
        thread.join();
}

} // namespace lumisnap
