#pragma once
// The multi-tap delay: one audio input written into a buffer sized in
// milliseconds ("Size in ms") and read at four taps, each with its delay in
// samples from an audio input, with the delay line's six interpolations. A
// tap delay of -1 or less, no number, or beyond the buffer reads 0; the
// buffer never grows on the processing thread.
//
// The buffer is made and resized outside the processing thread: at the
// initial update, after a change of the DSP settings, and on the non-GUI
// idle pass after "Size in ms" changed (an accepted size is 1 to 120000 ms;
// another is set back to the last accepted one). Memory that cannot be had
// keeps the old buffer and logs one error line. A clear (trigger 1.0 or NaN,
// or the OSC method "delay_clear") empties the buffer at once with
// "Immediate buffer clearing" on; otherwise the taps are silent, while the
// input is still written, until the next idle pass has emptied it.
//
// Threads: process runs on the processing thread and only tries the lock
// (a held lock gives a silent block); resizing and clearing wait for
// it in steps of 10 ms. parameterUpdate and oscCallback may run on any
// thread and write single atomic words.

#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/delays/DelayLock.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MultitapDelay : public Trunel, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterSize = 0,
        ParameterInterpolation = 1,
        ParameterImmediateClearing = 2
    };
    enum Inputs
    {
        InputAudio = 0,
        InputFirstTap = 1,
        InputClear = 5
    };
    static constexpr int kTaps = 4;

    MultitapDelay();
    ~MultitapDelay() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void initialize() override;
    // Non-GUI idle pass (GUI thread): a pending resize, else a pending clear.
    void onIdle() override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // Outside the processing thread: both wait for the lock.
    void resizeBuffer();
    void clearBuffer();

    Lockable& getLock() { return lock; }
    // For tests.
    uint64_t getBufferSize() const { return size; }
    int32_t getAcceptedSize() const { return acceptedSize; }
    bool isResizePending() const { return resizePending.load(std::memory_order_acquire); }
    bool isClearPending() const { return clearPending.load(std::memory_order_acquire); }

private:
    void takeLockWaiting();

    DelayLock lock;
    float* buffer = nullptr;
    uint64_t size = 0;
    uint64_t mask = 0;
    int64_t writePosition = 0;
    int32_t acceptedSize = 0;
    uint64_t refusedSize = 0;
    std::atomic<int32_t> interpolation{2};
    std::atomic<bool> resizePending{false};
    std::atomic<bool> clearPending{false};
    std::atomic<bool> immediateClearing{false};
    bool settingBack = false;
    NonGuiIdleSubscription idle;
};

} // namespace zentor
