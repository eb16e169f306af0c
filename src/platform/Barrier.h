#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace Kelvaro {

// A meeting point for a few threads, as std::barrier: the last of them to arrive runs
// the completion step, then all go on. Built on a mutex and a condition variable:
// std::barrier waits on atomics, and with the MinGW library (no futex on Windows) a
// search waiting at one never went on under Wine, where this one does.
template <typename Completion> class TBarrier {
public:
    TBarrier(int ACount, Completion ACompletion)
        : FCount(ACount), FWaiting(ACount), FCompletion(std::move(ACompletion)) {}
    TBarrier(const TBarrier&) = delete;
    TBarrier& operator=(const TBarrier&) = delete;

    void arrive_and_wait() {
        std::unique_lock lock(FMutex);
        const std::uint64_t phase = FPhase;
        if (arrive())
            return;
        FWoken.wait(lock, [&] { return FPhase != phase; });
    }

    // Arrives for this phase and leaves the count for the following ones.
    void arrive_and_drop() {
        std::unique_lock lock(FMutex);
        --FCount;
        arrive();
    }

private:
    // Called locked; true for the last arrival, which completes the phase.
    bool arrive() {
        if (--FWaiting > 0)
            return false;
        FCompletion();
        FWaiting = FCount;
        ++FPhase;
        FWoken.notify_all();
        return true;
    }

    std::mutex FMutex;
    std::condition_variable FWoken;
    int FCount;
    int FWaiting;
    std::uint64_t FPhase = 0;
    Completion FCompletion;
};

} // namespace Kelvaro
