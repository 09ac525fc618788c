#pragma once
// The OSC creators: after every processed block, for each sample frame
// whose trigger input is exactly 1.0, one message to the address typed into
// "OSC Address" (with "/" put in front when missing) carrying the value
// inputs at that frame, sent through the OSC client to the module's targets.
// OSCCreator sends every cabled input as a float (or, with "Force int
// parameters", an integer); OSCCreator2 converts value j by the rule of
// slot j (float, integer, a fixed text, the value printed with a format, a
// text picked from a list).
//
// Threads: the module sits on the post-block list of its clock and sends
// from tick on the processing thread. The address, flags, types, texts and
// lists change on the GUI thread or the receiving thread ("address_set",
// "osc_parameter_set") and reach the tick as one published copy; the input
// cabling reaches it through atomic flags. The tick allocates nothing.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "model/services/OSCModuleServices.h"
#include "modules/common/ClockRegistration.h"
#include "modules/osc/OSCSlots.h"
#include "modules/osc/PublishedCopy.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class OSCCreator : public Trunel, public ClockListener
{
public:
    static constexpr uint32_t kMaxValues = 128;

    enum Parameters
    {
        ParameterAddress = 0,
        ParameterForceInt = 1
    };

    // The registry rows' arguments: the value count and an unused integer.
    OSCCreator(unsigned int count, int unused);
    ~OSCCreator() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Nothing: the tick sends.
    void process() override {}
    void preDSPInfoChanged() override;
    void initialize() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // Receiving thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    uint32_t getValueCount() const { return count; }
    const ClockRegistration& clockRegistration() const { return clock; }

protected:
    using Slot = OSCSlot;
    struct Settings
    {
        std::string address;
        bool addressValid = false;
        bool forceInt = false;
        std::vector<Slot> slots;
    };

    OSCCreator(unsigned int count, uint32_t maximum, const char* identifier, bool withForceInt);

    // Fills out with the arguments of sample frame f; returns their count.
    virtual size_t buildArguments(const Settings& s, uint32_t frame, OSCModuleArgument* out);
    bool inputCabled(uint32_t index) const { return cabled[index].load(std::memory_order_relaxed); }
    // The text of "OSC Address" into the send address.
    void refreshAddress(Settings& s);

    const uint32_t count;
    PublishedCopy<Settings> settings;

private:
    void readCabling();

    std::unique_ptr<OSCModuleArgument[]> arguments;
    std::unique_ptr<std::atomic<bool>[]> cabled;
    std::atomic<bool> anyCabled{false};
    const bool hasForceInt;
    ClockRegistration clock;
};

class OSCCreator2 : public OSCCreator
{
public:
    static constexpr uint32_t kMaxSlots = 32;
    static constexpr size_t kTextBytes = 512;

    enum Conversion
    {
        FloatFromInput = 0,
        IntegerFromInput = 1,
        FixedText = 2,
        FloatFormat = 3,
        IntegerFormat = 4,
        IndexedText = 5
    };

    OSCCreator2(unsigned int count, int unused);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // Whether slot i (from 1) has a format its conversion uses.
    bool formatTaken(uint32_t slot);

protected:
    size_t buildArguments(const Settings& s, uint32_t frame, OSCModuleArgument* out) override;

private:
    // Processing thread: the printed texts of types 3 and 4.
    char texts[kMaxSlots][kTextBytes] = {};
};

} // namespace zentor
