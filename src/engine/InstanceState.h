#pragma once
// The device manager's processing record of one registered instance: its
// fallback timer, play state and play/stop lock, running sample position,
// the time stamps of the current cycle, the CPU loads its driver measured
// and the overload flag the main window shows.
//
// The GUI thread changes `playing`, `offline`, `timer` and the device fields
// under the play/stop lock; the driving thread writes the position, stamps,
// loads and overload flag without a lock. Fields read across threads are
// atomics.

#include "foundation/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentor
{

class Timer;
class TrunelInstance;

// Ends a timer the way timers ask: stopped, then dispose(), which deletes it
// at once or, while its thread still runs, when that thread ends.
struct TimerDisposer
{
    void operator()(Timer* timer) const;
};
using TimerHandle = std::unique_ptr<Timer, TimerDisposer>;

struct InstanceState
{
    static constexpr size_t kMaxLoads = 16;

    InstanceState() : playStopLock("psr")
    {
        for (auto& load : loads)
            load.store(0.0f, std::memory_order_relaxed);
    }
    InstanceState(const InstanceState&) = delete;
    InstanceState& operator=(const InstanceState&) = delete;

    // Not owned.
    TrunelInstance* instance = nullptr;
    // A SysTimer in real time, an OfflineTimer offline.
    TimerHandle timer;
    // An audio or slave device has been claimed for the instance.
    bool hasDevice = false;
    // Frames processed; advanced by one block at the end of each completed cycle.
    std::atomic<uint64_t> samplePosition{0};
    std::atomic<bool> playing{false};
    // Serialises play, stop and offline switching of the instance.
    Mutex playStopLock;
    // Fractions of one block period: the driving thread, then each DSP worker.
    std::atomic<float> loads[kMaxLoads];
    std::atomic<bool> overload{false};
    int32_t slaveIndex = 0;
    // -1 once the claimed audio device was released.
    int32_t audioIndex = 0;
    // Millisecond tick at the start of the cycle times 1,000,000.
    std::atomic<int64_t> cycleStamp{0};
    // Seconds: the tick at the start of the cycle, or an audio device's stream time.
    std::atomic<double> cycleTime{0.0};
    std::atomic<bool> offline{false};
};

} // namespace zentor
