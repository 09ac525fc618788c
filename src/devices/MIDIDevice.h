#pragma once
// The module that puts one MIDI port of the machine into a patch; it owns
// the port's MIDIDriver.
//
// An input module has one MIDI output: before every block (the clock's
// pre-block list) it moves what the driver received into it, each message
// on a frame of the block, and turns control changes into values of its
// 2048 controller parameters (MIDICCSource). An output module has one MIDI
// input: after every block (the post-block list) it gathers the events that
// reached it and queues them, with the controller parameters changed since
// the last block, for the driver to send.
//
// Feedback: an input module lists output modules; every link leaving one of
// its absolute controller parameters is mirrored onto the output's
// parameter of the same id, so the controller hears the value it drives.
//
// Threads. Construction, init, acquire, release, start, stop, feedback,
// saving and destruction on the GUI thread; tick and process on the
// processing thread. parameterUpdate of an output module runs on whatever
// thread changes the parameter: it stores the value and marks the
// controller in lock-free words that process takes, so neither side waits
// or allocates.

#include "devices/MIDIDriver.h"
#include "engine_records/ClockListener.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/midi/MIDIParamsSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class Clock;
class TrunelInstance;

class MIDIDevice : public MIDICCSource, public ClockListener, public MIDIFeedbackModule
{
public:
    // kind 0 input, 1 output. Reads the port's record from the device manager.
    MIDIDevice(const std::string& identifier, uint32_t portId, uint32_t deviceInputCount,
               uint32_t deviceOutputCount, uint32_t kind);
    ~MIDIDevice() override;

    // --- Trunel ---
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void addParameterLink(int32_t producerId, Parameter* listener) override;
    void removeParameterLink(int32_t producerId, Parameter* listener) override;
    void fireParameterUpdateQueued(Parameter* parameter, ReachedParameters& reached) override;
    void preSave() override;
    void postLoad() override;
    void postDSPInfoChanged() override;
    void preDSPInfoChanged() override;
    void process() override;
    void acquire() override;
    void release() override;
    void start() override;
    void stop() override;
    void setActive(bool active) override;
    bool init(TrunelContext* context, DSPInfo* settings) override;
    void configChanged(const std::string& key, const std::string& value) override;
    // An input module hands out what its pre-block tick put in place.
    void fetchOutput(const ChannelEntry& out, CycleStamp stamp, float** audio, MIDIEventBuffer* midi,
                     float** magnitude, float** frequency) override;

    // --- ClockListener ---
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    // --- Feedback (GUI thread) ---
    void addFeedbackDestination(MIDIDevice* output);
    void removeFeedbackDestination(MIDIDevice* output);
    bool hasFeedbackDestination(MIDIDevice* output) const;
    void addFeedbackSource(MIDIDevice* input);
    void removeFeedbackSource(MIDIDevice* input);

    // --- MIDIFeedbackModule ---
    bool isInputDevice() const override { return kind == 0; }
    void getFeedbackDestinations(std::vector<Trunel*>& out) override;
    void getFeedbackSources(std::vector<Trunel*>& out) override;
    void addFeedbackDestination(Trunel* destination) override;
    void addFeedbackSource(Trunel* source) override;
    void removeFeedbackDestination(Trunel* destination) override;
    void removeFeedbackSource(Trunel* source) override;
    // --- MIDIParamsSource ---
    bool isInput() const override { return kind == 0; }

    uint32_t isOutput() const { return kind; }
    uint32_t getPortId() const { return portId; }
    uint32_t getEventsPerBlock() const { return eventsPerBlock; }
    bool isReducingJitter() const { return reduceJitter.load(std::memory_order_relaxed); }
    // Null until init and when the port could not be opened.
    MIDIDriver* getDriver() const { return driver.get(); }
    // The millisecond clock the input side reads (the monotonic one by default).
    void setMillisecondClock(uint32_t (*clock)()) { milliseconds = clock; }

private:
    using LinkStep = void (MIDIDevice::*)(MIDIDevice& output, const ParameterLinkPair& link);

    void mirrorLink(MIDIDevice& output, const ParameterLinkPair& link);
    void unmirrorLink(MIDIDevice& output, const ParameterLinkPair& link);
    // The step for each of the module's links towards the output.
    void stepLinks(MIDIDevice& output, LinkStep step);
    // The step for the link towards every feedback output, when the
    // producer is a mirrored controller.
    void stepProducerLink(int32_t producerId, Parameter* listener, LinkStep step);
    // Off every feedback output and input, both ways.
    void leaveFeedback();
    // The port given back to the device manager when it was acquired.
    void releasePort();
    // The driver's start or stop (named step) while active with a driver,
    // an exception logged; false when it threw or did not run.
    bool runDriver(const char* step, void (MIDIDriver::*call)());
    bool mirrors(int32_t id) const;
    void addClockListener(DSPInfo* settings);
    void removeClockListener();
    TrunelInstance* getInstance();
    void processInput();
    void processOutput();
    void updateBlockSettings();

    uint32_t portId = 0;
    uint32_t deviceInputCount = 0;
    uint32_t deviceOutputCount = 0;
    uint32_t kind = 0;
    uint32_t eventsPerBlock = 64;
    std::unique_ptr<MIDIDriver> driver;
    std::vector<MIDIDevice*> feedbackDestinations;
    std::vector<MIDIDevice*> feedbackSources;
    std::atomic<bool> reduceJitter{false};
    // The start of the block's time span; start() clears it from the GUI
    // thread while the clock may already tick the module.
    std::atomic<uint64_t> referenceTime{0};
    uint32_t (*milliseconds)() = nullptr;
    // Where the listener is registered: the settings' own clock, the
    // context's, or nowhere.
    Clock* listenerClock = nullptr;
    TrunelContext* listenerContext = nullptr;
    bool acquired = false;

    // Output modules: the latest value of each controller and the
    // controllers changed since process last looked.
    std::array<std::atomic<double>, kControllers> pendingValues{};
    std::array<std::atomic<uint64_t>, kControllers / 64> pendingMarks{};
};

} // namespace zentor
