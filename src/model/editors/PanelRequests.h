#pragma once
// Requests from a module to its open editor panel. The module owns them, so
// a processing or file thread never holds a pointer to a panel: it stores a
// word here, and the panel exchanges it on the GUI thread's idle call. A
// request stored twice before it is taken is taken once; a panel that opens
// takes what was left pending. Lock-free, any thread.

#include <atomic>

namespace zentor
{

// A small state word: -1 none pending, otherwise the last state requested.
class PendingState
{
public:
    static constexpr int kNone = -1;

    void request(int state) { word.store(state, std::memory_order_release); }
    // The pending state, or kNone; leaves none pending.
    int take() { return word.exchange(kNone, std::memory_order_acq_rel); }

private:
    std::atomic<int> word{kNone};
};

// A flag raised by the module and taken by the panel.
class PendingFlag
{
public:
    void raise() { flag.store(true, std::memory_order_release); }
    bool take() { return flag.exchange(false, std::memory_order_acq_rel); }
    bool isRaised() const { return flag.load(std::memory_order_acquire); }

private:
    std::atomic<bool> flag{false};
};

} // namespace zentor
