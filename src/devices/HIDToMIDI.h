#pragma once
// "HID Data Extractor (MIDI)" (com.zentor.ZHIDToMIDI): one device of the
// HID manager as MIDI. Axes become control changes (the first axis can be
// pitch bend instead), buttons notes; every element also drives a
// parameter of its own ("Axis1" ..., "Button1" ...), so that it can be
// linked without MIDI. Everything goes out on MIDI channel 1.
//
// Threads: the manager's thread calls elementChanged, which sets the
// element's parameter and, while processing runs, appends the change to a
// preallocated ring under the lock "THIDTM". process only tries the lock
// (while it is held the changes wait for the next block) and turns at most
// one change into MIDI per frame; the rest are dropped, counted, and logged
// one line each on the next idle call, as are changes the full ring
// refused. start, stop, parameterUpdate and idle run on the GUI thread.

#include "devices/HIDManager.h"
#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class BuiltinModuleBinder;

class ZHIDToMIDI : public Trunel,
                   public ZHIDElementUpdateListener,
                   public ZHIDManagerListener,
                   public NonGuiIdleListener
{
public:
    static constexpr size_t kQueueRoom = 2048;
    static constexpr int kAxes = 16;
    static constexpr int kButtons = 512;

    enum Parameters
    {
        ParameterDevice = 0,
        ParameterPitchBend = 1,
        ParameterMapping = 2,
        ParameterFirstAxis = 3,
        ParameterFirstButton = 19,
        ParameterTriggers = 10000
    };

    ZHIDToMIDI();
    ~ZHIDToMIDI() override;

    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    void start() override;
    void stop() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void preSave() override;
    // Processing thread.
    void process() override;

    // The manager's thread.
    void elementChanged(const HIDElement& element, uint32_t timeStamp, int32_t value) override;
    void deviceGone() override;
    void hidDevicesChanged() override;
    // GUI thread.
    void onIdle() override;

    ZHIDDevice* chosenDevice() const { return device; }

private:
    struct HIDEvent
    {
        const HIDElement* element;
        uint32_t timeStamp;
        int32_t value;
    };
    void applySettings();
    void clearQueue();

    ZHIDDevice* device = nullptr;
    Mutex queueLock{"THIDTM"};
    // Guarded by queueLock.
    HIDEvent queue[kQueueRoom];
    size_t queueHead = 0;
    size_t queueCount = 0;
    bool started = false;

    std::atomic<bool> pitchBend{true};
    std::atomic<bool> triggers{false};
    std::atomic<bool> rename{false};
    std::atomic<bool> gone{false};
    std::atomic<uint32_t> tooMany{0};
    std::atomic<uint32_t> queueFull{0};
    // Processing thread.
    uint8_t controlState[16] = {};
    int32_t pitchBendState = 8191;
    uint8_t channel = 0;
    NonGuiIdleSubscription idle;
};

// Binds the class to its registry row. GUI thread.
void bindHIDModules(BuiltinModuleBinder& binder);

} // namespace zentor
