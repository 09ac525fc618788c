/*
 * Turns trigger samples into OSC messages, with the tick doing the work and the other methods
 * preparing what it reads. Parameter changes are written into the shared settings copy, and
 * cabling changes into atomic flags. At each trigger frame the tick has the virtual buildArguments
 * fill a preallocated array, then hands that array to the OSC service. The derived creator
 * replaces only that conversion step and adds per-slot settings, so the address, the trigger and
 * the clock list stay with the base. The module must have joined the clock list in initialize
 * before anything is sent.
 */
#include "modules/osc/OSCCreator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "foundation/TriggerSample.h"
#include "model/parameters/Parameter.h"
#include "modules/osc/OSCFormats.h"
#include "modules/osc/OSCSlots.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{
namespace
{

constexpr char kAddressSetMethod[] = "address_set";
constexpr char kParameterSetMethod[] = "osc_parameter_set";

} // namespace

OSCCreator::OSCCreator(unsigned int count, int) : OSCCreator(count, kMaxValues, "com.zentor.OSCCreator", true)
{
}

OSCCreator::OSCCreator(unsigned int requested, uint32_t maximum, const char* identifier, bool withForceInt)
    : count(clampValueCount(requested, maximum)), settings("OSCCS2"), arguments(new OSCModuleArgument[count]),
      cabled(new std::atomic<bool>[count + 1]), hasForceInt(withForceInt),
      clock(*this, ClockRegistration::List::PostBlock)
{
    // The flags are given a value here because new leaves the array unset before C++20. There is
    // one flag more than there are values: index count belongs to the trigger input.
    for (uint32_t i = 0; i <= count; ++i)
        cabled[i].store(false);
    setTypeId(oscVariantTypeId(identifier, count));
    setTypeName("OSC Creator");
    setName("OSC Creator");
    addAudioInputs(int32_t(count) + 1);
    addText(ParameterAddress, "OSC Address").parameter().setAttribute("useLargeTextBox", "1");
    if (withForceInt)
        addToggle(ParameterForceInt, "Force int parameters");
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

OSCCreator::~OSCCreator()
{
    // The tick reads settings and arguments, so the module leaves the clock list before those
    // members are destroyed.
    clock.leave(*this);
}

// Typed "synth/1" becomes "/synth/1", while "/synth/1" stays as it is.
void OSCCreator::refreshAddress(Settings& s)
{
    std::string typed;
    if (Parameter* address = getParameter(ParameterAddress))
        address->getValue(typed);
    if (typed.empty())
    {
        // The old address text stays in place; the flag alone is what stops the tick from sending.
        s.addressValid = false;
        return;
    }
    s.address = typed[0] == '/' ? typed : "/" + typed;
    s.addressValid = true;
}

void OSCCreator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // ChannelsCreated stands for every parameter at once, so the settings are filled before the
    // user edits anything.
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterAddress)
        settings.change([&](Settings& s) { refreshAddress(s); });
    // The hasForceInt test is required: in OSCCreator2 id 1 is the type choice of slot 1, not a
    // toggle, and must not be read as a bool.
    if ((all || id == ParameterForceInt) && hasForceInt)
    {
        bool on = false;
        getParameter(ParameterForceInt)->getValue(on);
        settings.change([&](Settings& s) { s.forceInt = on; });
    }
}

void OSCCreator::nameChannels()
{
    const std::string prefix = translate("Parameter ");
    for (uint32_t i = 0; i < count; ++i)
        setChannelName(ChannelDirectionInput, int32_t(i), (prefix + std::to_string(i + 1)).substr(0, 63));
    nameInput(int32_t(count), "Trigger to send message");
}

void OSCCreator::initialize()
{
    Trunel::initialize();
    // The flags are read before joining the list, so the first tick already sees the real cabling.
    readCabling();
    clock.join(*this);
}

void OSCCreator::preDSPInfoChanged()
{
    Trunel::preDSPInfoChanged();
    clock.beforeSettingsChange();
}

void OSCCreator::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    clock.afterSettingsChange(*this);
}

// Rereads all inputs rather than just the changed one, because anyCabled depends on the whole set,
// trigger included.
void OSCCreator::readCabling()
{
    bool any = false;
    for (uint32_t i = 0; i <= count; ++i)
    {
        const bool on = isChannelConnected(ChannelDirectionInput, int32_t(i));
        cabled[i].store(on, std::memory_order_relaxed);
        any = any || on;
    }
    // Stored after the single flags and with the default strong order, so a tick that reads true
    // here also sees the relaxed stores made above.
    anyCabled.store(any);
}

void OSCCreator::channelConnectionChange(int32_t direction, int32_t index, bool disconnected)
{
    Trunel::channelConnectionChange(direction, index, disconnected);
    if (direction == ChannelDirectionInput)
        readCabling();
}

void OSCCreator::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kAddressSetMethod);
}

bool OSCCreator::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kAddressSetMethod)
        return false;
    help = "Set the address to send OSC messages to:\n[string]";
    return true;
}

void OSCCreator::oscCallback(const std::string& address, const OSCArgumentList& list)
{
    if (oscMethodName(address) != kAddressSetMethod)
    {
        Trunel::oscCallback(address, list);
        return;
    }
    setTextFromArguments(*this, ParameterAddress, list);
}

// There is no edge detection: a trigger input that stays at 1 for 64 frames sends 64 messages. The
// cheap tests come first, so an uncabled or inactive module does not even gather its inputs.
void OSCCreator::tick(uint64_t samplePosition, bool)
{
    if (getProcessingMode() != ProcessingModeProcess || !isActive() || !anyCabled.load())
        return;
    gatherInputs(CycleStamp(samplePosition), true);
    const uint32_t frames = uint32_t(getDSPInfo()->blockSize);
    const float* trigger = getSampleIn(int32_t(count));
    OSCModuleServices* services = getOSCModuleServices();
    // One reader is held for the whole block, so all its messages use the same settings, and text
    // pointers taken from those settings stay valid until sendMessage has returned.
    PublishedCopy<Settings>::Reader current(settings);
    for (uint32_t f = 0; f < frames; ++f)
    {
        if (!isTriggerExactlyOne(trigger[f]))
            continue;
        // With only the trigger cabled, used is 0 and sendMessage is still called, with no
        // arguments.
        const size_t used = buildArguments(*current, f, arguments.get());
        if (current->addressValid && services)
            services->sendMessage(getUID(), current->address, arguments.get(), used);
    }
}

// Arguments are packed without gaps: with inputs 1 and 3 cabled out of three, the message has two
// arguments and input 3 comes second. The array behind out must have room for count entries.
size_t OSCCreator::buildArguments(const Settings& s, uint32_t frame, OSCModuleArgument* out)
{
    size_t used = 0;
    for (uint32_t j = 0; j < count; ++j)
    {
        if (!inputCabled(j))
            continue;
        const float x = getSampleIn(int32_t(j))[frame];
        OSCModuleArgument& argument = out[used++];
        argument = OSCModuleArgument();
        if (s.forceInt)
        {
            argument.kind = OSCModuleArgument::Integer;
            argument.integerValue = truncateToInt32(double(x));
        }
        else
            argument.floatValue = x;
    }
    return used;
}

// --- OSCCreator2 ---

OSCCreator2::OSCCreator2(unsigned int count, int)
    : OSCCreator(count, kMaxSlots, "com.zentor.OSCCreator2", false)
{
    const std::vector<std::string> choices = {"Float from input",
                                              "Int from input",
                                              "String",
                                              "Format string with float input",
                                              "Format string with int input",
                                              "Indexed String"};
    // Slot i keeps its type at id 2i - 1 and its value at 2i, so slot 1 has ids 1 and 2, slot 2
    // has 3 and 4, and id 0 remains the address. The other methods here rely on this numbering.
    for (uint32_t i = 1; i <= this->count; ++i)
    {
        const std::string number = std::to_string(i);
        addChoice(int32_t(2 * i - 1), "OSC Parameter " + number + " Type", choices);
        addText(int32_t(2 * i), "OSC Parameter " + number + " Value")
            .parameter()
            .setAttribute("useLargeTextBox", "1");
    }
    settings.change(
        [&](Settings& s)
        {
            s.slots.resize(this->count);
            for (Slot& slot : s.slots)
                slot.list.reserve(8);
        });
}

void OSCCreator2::initialize()
{
    // The slots return to their defaults before the base call, since that call ends by joining the
    // clock list, after which the tick may read them.
    settings.change(
        [](Settings& s)
        {
            for (Slot& slot : s.slots)
                slot = Slot();
        });
    OSCCreator::initialize();
}

void OSCCreator2::parameterUpdate(int32_t id, Parameter* parameter)
{
    OSCCreator::parameterUpdate(id, parameter);
    // The 1 is the id of the first slot's type parameter. The formats are checked for printing
    // here, whereas the extractor checks them for scanning.
    updateOSCSlots(*this, settings, id, 1, count,
                   {IndexedText, FloatFormat, IntegerFormat, NumberFormatUse::Print});
}

bool OSCCreator2::formatTaken(uint32_t slot)
{
    PublishedCopy<Settings>::Reader current(settings);
    return slotFormatTaken(current->slots, slot);
}

void OSCCreator2::getOSCMethods(std::vector<std::string>& methods)
{
    OSCCreator::getOSCMethods(methods);
    methods.push_back(kParameterSetMethod);
}

bool OSCCreator2::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (OSCCreator::getOSCMethodDescription(method, help))
        return true;
    if (method != kParameterSetMethod)
        return false;
    help = "Set OSC parameter N (1 through 8) to:\n [int] [string|int|float]";
    return true;
}

void OSCCreator2::oscCallback(const std::string& address, const OSCArgumentList& list)
{
    if (oscMethodName(address) != kParameterSetMethod)
    {
        OSCCreator::oscCallback(address, list);
        return;
    }
    // The lower bound is tested before the cast to unsigned, and numbers outside 1 to count are
    // ignored without a reply.
    if (list.size() < 2 || list[0].kind != OSCArgument::Int32 || list[0].intValue < 1 ||
        uint32_t(list[0].intValue) > count)
        return;
    // Slot n has its value at id 2n, so the arguments 3 and 0.5 write the text of parameter 6. The
    // slot's type is left alone.
    Parameter* parameter = getParameter(2 * list[0].intValue);
    if (!parameter)
        return;
    const OSCArgument& value = list[1];
    // Slot values are text parameters whatever the slot's type, so numbers are converted to text
    // first.
    std::string text;
    if (value.kind == OSCArgument::String)
        text = value.text;
    else if (value.kind == OSCArgument::Int32)
        text = std::to_string(value.intValue);
    else if (value.kind == OSCArgument::Float)
        text = doubleToString(double(value.floatValue));
    else
        return;
    setParameterText(parameter, text);
    fireParameterUpdate(parameter, true);
}

// Inside the switch, break leads to the append at the bottom, while continue moves on to the next
// slot and adds nothing. A slot that yields no value therefore shortens the message instead of
// sending a placeholder.
size_t OSCCreator2::buildArguments(const Settings& s, uint32_t frame, OSCModuleArgument* out)
{
    size_t used = 0;
    for (uint32_t j = 0; j < count && j < s.slots.size(); ++j)
    {
        const Slot& slot = s.slots[j];
        // A fixed text does not depend on its input, so it is sent even when that input has no
        // cable.
        if (slot.type != FixedText && !inputCabled(j))
            continue;
        const float x = getSampleIn(int32_t(j))[frame];
        OSCModuleArgument argument;
        switch (slot.type)
        {
        case FloatFromInput:
            argument.floatValue = x;
            break;
        case IntegerFromInput:
            argument.kind = OSCModuleArgument::Integer;
            argument.integerValue = truncateToInt32(double(x));
            break;
        case FixedText:
            argument.kind = OSCModuleArgument::Text;
            // Points into the settings copy without copying the text; the caller has to keep its
            // reader open until the message is sent.
            argument.text = slot.text.c_str();
            break;
        case FloatFormat:
        case IntegerFormat:
            // A format that was not accepted for this conversion must never reach the printing
            // functions, so the slot is left out.
            if (!slot.formatTaken)
                continue;
            if (slot.type == FloatFormat)
                printFloatWith(slot.text.c_str(), double(x), texts[j], kTextBytes);
            else
                printIntegerWith(slot.text.c_str(), truncateToInt32(double(x)), texts[j], kTextBytes);
            argument.kind = OSCModuleArgument::Text;
            // Each slot prints into its own row, so several printed texts can share one message. A
            // row is overwritten when the slot prints again for a later trigger frame.
            argument.text = texts[j];
            break;
        case IndexedText:
        {
            // The cast turns negative indices into huge ones, so one comparison rejects both ends:
            // with three entries, 0 to 2 pass, while 3 and -1 (4294967295) are skipped.
            const uint32_t k = uint32_t(truncateToInt32(double(x)));
            if (k >= slot.list.size())
                continue;
            argument.kind = OSCModuleArgument::Text;
            argument.text = slot.list[k].c_str();
            break;
        }
        default:
            continue;
        }
        out[used++] = argument;
    }
    return used;
}

} // namespace zentor
