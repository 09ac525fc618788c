#pragma once
// The OSC extractors: every message to the address typed into "OSC Address"
// becomes one frame of N values, which the processing thread plays out at
// most one per sample frame on N outputs, holding the last values between
// messages, with a pulse of 1.0 on the trigger output for each. OSCExtractor
// takes the numeric arguments in order; OSCExtractor2 maps argument k to
// value k by the rule of slot k (as is, a text scanned with a format, the
// index of a text in a list).
//
// Threads: the receiving thread builds frames (oscCallback) and appends them
// to the queue under the lock "OSCE", which holds at most kQueueBound
// frames: newer ones are dropped and counted. The processing thread only
// tries the lock and gives up a block's values when it is busy. The address
// is registered on the GUI thread (a command posted by the parameter
// update); the address compared and the conversion settings are handed to
// the receiving thread as one published copy.

#include "model/module/Trunel.h"
#include "modules/osc/DropCounter.h"
#include "modules/osc/OSCSlots.h"
#include "modules/osc/PublishedCopy.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class OSCExtractor : public Trunel
{
public:
    static constexpr uint32_t kMaxValues = 128;
    static constexpr size_t kQueueBound = 4096;
    static constexpr size_t kQueueReserve = 32;

    enum Parameters
    {
        ParameterAddress = 0,
        ParameterForceDistinct = 1
    };

    // The registry rows' arguments: the value count and an unused integer.
    OSCExtractor(unsigned int count, int unused);
    ~OSCExtractor() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override;
    void initialize() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // Receiving thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;
    void registerOSCAddresses() override;

    uint32_t getValueCount() const { return count; }
    // The registered address without "/" (empty: none). GUI thread.
    const std::string& getListeningAddress() const { return listening; }
    Mutex& getQueueLock() { return queueLock; }
    size_t queuedFrames();
    uint64_t droppedFrames() const { return dropped.count(); }

protected:
    using Slot = OSCSlot;
    struct Settings
    {
        // "/" and the listening address; empty while none is registered.
        std::string slashed;
        std::vector<Slot> slots;
    };

    OSCExtractor(unsigned int count, uint32_t maximum, const char* identifier);

    // The first count values of frame from the arguments.
    virtual void buildFrame(const Settings& settings, const OSCArgumentList& arguments, float* frame) const;

    const uint32_t count;
    PublishedCopy<Settings> settings;

private:
    // GUI thread: follows "OSC Address".
    void setAddress();
    void appendFrame(const float* frame);
    void writeHeld(uint32_t from, uint32_t to);
    // Processing thread, queue lock held: plays queued frames from first on
    // into the block; returns how many were taken.
    size_t playRun(const float* first, size_t taking, uint32_t frames, float* trigger);
    size_t playDistinct(const float* first, size_t available, uint32_t frames, float* trigger);

    // GUI thread.
    std::string listening;

    // Guarded by queueLock: `queued` frames of `count` floats from `head` on.
    Mutex queueLock{"OSCE"};
    std::vector<float> storage;
    size_t head = 0;
    size_t queued = 0;
    DropCounter dropped{"OSC Extractor"};

    // Processing thread.
    float held[kMaxValues] = {};
    bool gap = false;
    std::atomic<bool> refresh{false};
    std::atomic<bool> clearHeld{false};
    std::atomic<bool> forceDistinct{false};
};

class OSCExtractor2 : public OSCExtractor
{
public:
    static constexpr uint32_t kMaxSlots = 32;

    enum Conversion
    {
        AsIs = 0,
        FloatFormat = 1,
        IntegerFormat = 2,
        ListIndex = 3
    };

    OSCExtractor2(unsigned int count, int unused);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;

    // Whether slot i (from 1) has a format its conversion uses.
    bool formatTaken(uint32_t slot);

protected:
    void buildFrame(const Settings& settings, const OSCArgumentList& arguments, float* frame) const override;
};

} // namespace zentor
