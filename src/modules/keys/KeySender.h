#pragma once
// The key sender: a trigger (a sample of exactly 1.0) on "Key Down Trigger"
// presses the chosen key, after the chosen modifier; one on "Key Up Trigger"
// releases the key, then the modifier. The clock's post-block tick reads the
// inputs on the processing thread and hands the presses and releases to the
// GUI thread through a preallocated single-producer queue; GUI idle sends
// them through the key synthesizer.
//
// Sending is off until the setting "KeySender.allowKeystrokes" is 1, so that
// a loaded patch cannot type into whatever program has the focus; while it
// is off GUI idle empties the queue and the module logs once that it is off.
// Keys pressed and not yet released are remembered and released at the next
// GUI idle after processing stops, and at once when the module is destroyed.
//
// The "Key" and "Modifier" indexes are read when a key is sent, so a change
// between a press and its release releases the newly chosen key.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

class Clock;

class KeySender : public Trunel, public ClockListener, public GuiIdleListener
{
public:
    enum Inputs
    {
        InputKeyDown = 0,
        InputKeyUp = 1
    };
    enum Parameters
    {
        ParameterModifier = 0,
        ParameterKey = 1
    };
    // Values a tick queues for GUI idle.
    static constexpr size_t kQueueRoom = 1024;

    KeySender();
    // Releases the keys it holds, then leaves both listener lists. GUI thread.
    ~KeySender() override;

    void initialize() override;
    void nameChannels() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    // Nothing: the tick reads the inputs.
    void process() override {}
    // The keys held are released at the next GUI idle. Any thread.
    void stop() override;

    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread.
    void onGuiIdle(double elapsedMs) override;

    // The virtual-key code of a "Key" or "Modifier" index; 0: nothing is sent.
    static int virtualKeyOfKey(int index);
    static int virtualKeyOfModifier(int index);

    // Whether a frame of either input is exactly 1.0.
    static bool holdsTrigger(const float* down, const float* up, uint32_t frames);
    // Lets holdsTrigger use eight-float vectors where the processor has
    // them (the default) or not; returns whether it now does.
    static bool setWideVectorsForTesting(bool allowed);

private:
    void push(uint8_t value);
    void sendCode(int code, bool down);
    void releaseHeldKeys();
    void leaveClock();

    std::atomic<int32_t> modifierIndex{0};
    std::atomic<int32_t> keyIndex{0};

    // 1 press, 0 release; written by the tick, read by GUI idle.
    std::array<uint8_t, kQueueRoom> queue{};
    std::atomic<uint32_t> queueWrite{0};
    std::atomic<uint32_t> queueRead{0};
    std::atomic<bool> releasePending{false};

    // GUI thread: the codes pressed and not released.
    std::array<bool, 256> held{};
    bool toldSendingOff = false;

    // The clock whose post-block list holds the tick; null with instanceClock
    // set: the context's.
    Clock* ownClock = nullptr;
    bool instanceClock = false;
    GuiIdleSubscription idle;
};

} // namespace zentor
