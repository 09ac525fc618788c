/*
 * Receives OSC messages on one address and replays them as sample values, one message per sample
 * frame, with a trigger beside them. Typing an address posts a command whose handler moves the
 * registration and publishes the address that oscCallback compares against. A matching message
 * becomes a frame of count floats, which is appended to a queue under queueLock. The processing
 * thread only tries that lock, plays as many frames as fit into the block and keeps the last
 * values in held. The derived extractor changes only how arguments become a frame.
 */
#include "modules/osc/OSCExtractor.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "model/services/OSCModuleServices.h"
#include "modules/osc/OSCFormats.h"
#include "modules/osc/OSCSlots.h"

#include <algorithm>
#include <cstring>

namespace zentor
{
namespace
{

constexpr char kSetAddressCommand[] = "OSCE_setAddress";
constexpr char kExtractorAddressSetMethod[] = "address_set";

} // namespace

OSCExtractor::OSCExtractor(unsigned int count, int)
    : OSCExtractor(count, kMaxValues, "com.zentor.OSCExtractor")
{
}

OSCExtractor::OSCExtractor(unsigned int requested, uint32_t maximum, const char* identifier)
    : count(clampValueCount(requested, maximum)), settings("OSCES")
{
    setTypeId(oscVariantTypeId(identifier, count));
    setTypeName("OSC Extractor");
    setName("OSC Extractor");
    addAudioOutputs(int32_t(count) + 1);
    addText(ParameterAddress, "OSC Address").parameter().setAttribute("useLargeTextBox", "1");
    addToggle(ParameterForceDistinct, "Force distinct triggers").mirror(forceDistinct);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
    // The queue starts with room for kQueueReserve frames, so appendFrame has to allocate only
    // when a larger backlog builds up.
    storage.resize(kQueueReserve * count);
}

OSCExtractor::~OSCExtractor()
{
    // The service holds a pointer to this module for as long as the address is registered, so it
    // is withdrawn here.
    if (!listening.empty())
        if (OSCModuleServices* services = getOSCModuleServices())
            services->removeUserAddress(listening, this);
}

void OSCExtractor::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterAddress)
        postCommand(kSetAddressCommand, "");
}

void OSCExtractor::nameChannels()
{
    const std::string prefix = translate("Parameter ");
    for (uint32_t i = 0; i < count; ++i)
        setChannelName(ChannelDirectionOutput, int32_t(i), (prefix + std::to_string(i + 1)).substr(0, 63));
    nameOutput(int32_t(count), "Trigger on message received");
}

void OSCExtractor::initialize()
{
    Trunel::initialize();
    // The last values and the distinct-trigger state are dropped, and refresh makes the next block
    // write the outputs even if the queue is empty.
    std::fill_n(held, kMaxValues, 0.0f);
    gap = false;
    refresh.store(true);
}

void OSCExtractor::start()
{
    Trunel::start();
    refresh.store(true);
}

bool OSCExtractor::handleCommand(const std::string& command, const std::string& argument)
{
    const bool handled = Trunel::handleCommand(command, argument);
    if (command != kSetAddressCommand)
        return handled;
    // The base has already seen the command, but its answer does not matter for this one, which
    // counts as handled here.
    setAddress();
    return true;
}

// Keeps two forms of the address: "/synth" or "synth" gives listening "synth" for the service and
// slashed "/synth" for comparison with incoming messages.
void OSCExtractor::setAddress()
{
    std::string typed;
    if (Parameter* address = getParameter(ParameterAddress))
        address->getValue(typed);
    OSCModuleServices* services = getOSCModuleServices();
    if (!listening.empty() && listening != typed)
    {
        if (services)
            services->removeUserAddress(listening, this);
        listening.clear();
        // With slashed empty, oscCallback no longer matches anything, so no further messages are
        // queued for the old address.
        settings.change([](Settings& s) { s.slashed.clear(); });
    }
    if (typed.empty() || listening == typed)
        return;
    // The held values belong to the processing thread, so zeroing them is only requested here.
    // Emptying the address returns earlier and leaves them as they are.
    clearHeld.store(true);
    listening = typed[0] == '/' ? typed.substr(1) : typed;
    // Published before the address is registered, so the first message to arrive already finds its
    // match.
    settings.change([&](Settings& s) { s.slashed = "/" + listening; });
    if (services)
        services->addUserAddress(listening, this);
}

void OSCExtractor::registerOSCAddresses()
{
    if (listening.empty())
        return;
    if (OSCModuleServices* services = getOSCModuleServices())
        services->addUserAddress(listening, this);
}

void OSCExtractor::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kExtractorAddressSetMethod);
}

bool OSCExtractor::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kExtractorAddressSetMethod)
        return false;
    help = "Set the OSC address for receiving messages:\n[string]";
    return true;
}

void OSCExtractor::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    {
        // The listened address is tested before the method names, so it wins if both would match.
        // The inner block closes the reader before the base class or the address setter runs.
        PublishedCopy<Settings>::Reader current(settings);
        if (!current->slashed.empty() && address == current->slashed)
        {
            float frame[kMaxValues];
            buildFrame(*current, arguments, frame);
            appendFrame(frame);
            return;
        }
    }
    if (oscMethodName(address) != kExtractorAddressSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    setTextFromArguments(*this, ParameterAddress, arguments);
}

// Numbers are packed and other kinds skipped without leaving a gap: a text, 3 and 0.5 on three
// outputs give 3, 0.5, 0. Numbers beyond count are ignored.
void OSCExtractor::buildFrame(const Settings&, const OSCArgumentList& arguments, float* frame) const
{
    std::fill_n(frame, count, 0.0f);
    uint32_t filled = 0;
    for (const OSCArgument& argument : arguments)
    {
        if (filled == count)
            break;
        if (argument.kind == OSCArgument::Int32)
            frame[filled++] = float(argument.intValue);
        else if (argument.kind == OSCArgument::Float)
            frame[filled++] = argument.floatValue;
    }
}

// The queue is one straight run of frames from head, not a ring, so the players can step through
// it without wrapping. When its end reaches the end of storage, it slides to the front if head has
// moved, and otherwise storage doubles, up to the bound.
void OSCExtractor::appendFrame(const float* frame)
{
    ScopedLock hold(queueLock);
    // When the queue is full the new frame is the one refused; those already waiting keep their
    // order.
    if (queued >= kQueueBound)
    {
        dropped.drop(kQueueBound);
        return;
    }
    // Counted in frames, not floats. With room 4, head 3 and one frame queued, the end is reached,
    // and the slide moves that frame to index 0, leaving three free.
    const size_t room = storage.size() / count;
    if (head + queued == room)
    {
        if (head > 0)
        {
            // The two ranges can overlap, which memmove allows and memcpy does not.
            std::memmove(storage.data(), storage.data() + head * count, queued * count * sizeof(float));
            head = 0;
        }
        else
            storage.resize(std::min(room * 2, kQueueBound) * count);
    }
    std::memcpy(storage.data() + (head + queued) * count, frame, count * sizeof(float));
    ++queued;
}

size_t OSCExtractor::queuedFrames()
{
    ScopedLock hold(queueLock);
    return queued;
}

void OSCExtractor::writeHeld(uint32_t from, uint32_t to)
{
    for (uint32_t k = 0; k < count; ++k)
        std::fill(getSampleOut(int32_t(k)) + from, getSampleOut(int32_t(k)) + to, held[k]);
}

// Two queued frames (1, 2) and (3, 4) in a block of 4 give 1 3 3 3 on the first output, 2 4 4 4 on
// the second and 1 1 0 0 on the trigger. The caller must keep taking at or below frames.
// Consecutive messages leave no low sample between their triggers.
size_t OSCExtractor::playRun(const float* first, size_t taking, uint32_t frames, float* trigger)
{
    // Frames 0 to taking - 1 take one queued frame each, the rest hold.
    for (uint32_t k = 0; k < count; ++k)
    {
        float* out = getSampleOut(int32_t(k));
        const float* column = first + k;
        for (size_t f = 0; f < taking; ++f)
            out[f] = column[f * count];
        // Updated before the fill below, so the rest of the block holds the newest value; when
        // nothing is taken, the earlier value goes on.
        if (taking > 0)
            held[k] = column[(taking - 1) * count];
        std::fill(out + taking, out + frames, held[k]);
    }
    std::fill(trigger, trigger + taking, 1.0f);
    std::fill(trigger + taking, trigger + frames, 0.0f);
    return taking;
}

// Leaves a low sample after each trigger: three queued frames in a block of 8 give 1 0 1 0 1 0 0
// 0. The member gap carries this over block borders, so if a frame is taken on the last sample and
// more are waiting, the next block starts low.
size_t OSCExtractor::playDistinct(const float* first, size_t available, uint32_t frames, float* trigger)
{
    // Which queued frame each sample frame takes (-1: none), a chunk at a
    // time; then each output is written in one pass.
    constexpr uint32_t kChunk = 256;
    // A fixed chunk keeps this array on the stack for any block size; 600 frames run as 256, 256
    // and 88.
    int32_t source[kChunk];
    size_t taken = 0;
    for (uint32_t start = 0; start < frames; start += kChunk)
    {
        const uint32_t n = std::min(kChunk, frames - start);
        for (uint32_t f = 0; f < n; ++f)
        {
            int32_t takes = -1;
            if (taken < available)
            {
                if (gap)
                    gap = false;
                else
                {
                    takes = int32_t(taken++);
                    gap = true;
                }
            }
            else
                gap = false;
            source[f] = takes;
        }
        for (uint32_t k = 0; k < count; ++k)
        {
            float* out = getSampleOut(int32_t(k)) + start;
            const float* column = first + k;
            // Starts from and returns to held, which is how a value continues from one chunk or
            // block into the next.
            float value = held[k];
            for (uint32_t f = 0; f < n; ++f)
            {
                // The index counts from first across the whole block, not from the start of the
                // chunk.
                if (source[f] >= 0)
                    value = column[size_t(source[f]) * count];
                out[f] = value;
            }
            held[k] = value;
        }
        for (uint32_t f = 0; f < n; ++f)
            trigger[start + f] = source[f] >= 0 ? 1.0f : 0.0f;
    }
    return taken;
}

// Runs in three ways: with frames queued it plays them, in the first block after the queue has run
// empty it writes the held values once, and in later empty blocks it leaves the outputs untouched.
void OSCExtractor::process()
{
    const uint32_t frames = uint32_t(getDSPInfo()->blockSize);
    float* trigger = getSampleOut(int32_t(count));
    // The plain load spares an atomic exchange in every block. Clearing comes before playing, so
    // frames played in this block overwrite the zeros.
    if (clearHeld.load(std::memory_order_relaxed) && clearHeld.exchange(false))
        std::fill_n(held, count, 0.0f);
    const bool distinct = forceDistinct.load(std::memory_order_relaxed);
    // Without this, a gap left from earlier could delay the first frame after the toggle is
    // switched on again.
    if (!distinct)
        gap = false;
    if (!queueLock.tryLock())
    {
        // The processing thread does not wait for the queue: a busy lock costs one block of zeros
        // on all outputs, and the queued frames and held values stay for the next one.
        for (uint32_t k = 0; k <= count; ++k)
            std::fill_n(getSampleOut(int32_t(k)), frames, 0.0f);
        return;
    }
    const size_t available = queued;
    if (available > 0)
    {
        const float* first = storage.data() + head * count;
        size_t taken = 0;
        if (!distinct)
            taken = playRun(first, std::min<size_t>(available, frames), frames, trigger);
        else
            taken = playDistinct(first, available, frames, trigger);
        queued -= taken;
        // An empty queue restarts at the front of storage, which saves appendFrame a later slide.
        head = queued == 0 ? 0 : head + taken;
        // Once the queue is empty, the next block still has to clear old triggers and spread the
        // held values over all its samples. While frames remain, that block writes everything
        // anyway.
        if (refresh.load(std::memory_order_relaxed) != (queued == 0))
            refresh.store(queued == 0);
    }
    else if (refresh.load(std::memory_order_relaxed) && refresh.exchange(false))
    {
        std::fill_n(trigger, frames, 0.0f);
        writeHeld(0, frames);
    }
    queueLock.unlock();
}

// --- OSCExtractor2 ---

OSCExtractor2::OSCExtractor2(unsigned int count, int)
    : OSCExtractor(count, kMaxSlots, "com.zentor.OSCExtractor2")
{
    const std::vector<std::string> choices = {"As is", "Format string with float output",
                                              "Format string with int output", "Index from string list"};
    // Ids 0 and 1 are the base's address and toggle, so slot i has its type at 2i and its value at
    // 2i + 1; slot 1 uses 2 and 3.
    for (uint32_t i = 1; i <= this->count; ++i)
    {
        const std::string number = std::to_string(i);
        addChoice(int32_t(2 * i), "OSC Parameter " + number + " Type", choices);
        addText(int32_t(2 * i + 1), "OSC Parameter " + number + " Value")
            .parameter()
            .setAttribute("useLargeTextBox", "1");
    }
    settings.change([&](Settings& s) { s.slots.resize(this->count); });
}

void OSCExtractor2::initialize()
{
    OSCExtractor::initialize();
    settings.change(
        [](Settings& s)
        {
            for (Slot& slot : s.slots)
                slot = Slot();
        });
}

void OSCExtractor2::parameterUpdate(int32_t id, Parameter* parameter)
{
    OSCExtractor::parameterUpdate(id, parameter);
    // Here the first type id is 2, one higher than in the creator, because of the base's toggle.
    updateOSCSlots(*this, settings, id, 2, count,
                   {ListIndex, FloatFormat, IntegerFormat, NumberFormatUse::Scan});
}

bool OSCExtractor2::formatTaken(uint32_t slot)
{
    PublishedCopy<Settings>::Reader current(settings);
    return slotFormatTaken(current->slots, slot);
}

// Unlike the base, this keeps positions: argument k goes to output k, and one that cannot be
// converted leaves 0 there. A text and then 3, both taken as they are, give 0, 3, where the base
// gives 3, 0.
void OSCExtractor2::buildFrame(const Settings& s, const OSCArgumentList& arguments, float* frame) const
{
    std::fill_n(frame, count, 0.0f);
    // Limited by outputs, arguments and slots alike, so a short message leaves its remaining
    // outputs at 0.
    const size_t used = std::min<size_t>(count, std::min(arguments.size(), s.slots.size()));
    for (size_t k = 0; k < used; ++k)
    {
        const OSCArgument& argument = arguments[k];
        const Slot& slot = s.slots[k];
        if (slot.type == AsIs)
        {
            if (argument.kind == OSCArgument::Int32)
                frame[k] = float(argument.intValue);
            else if (argument.kind == OSCArgument::Float)
                frame[k] = argument.floatValue;
            continue;
        }
        // The remaining conversions all read text, so a number arriving at such a slot gives 0.
        if (argument.kind != OSCArgument::String)
            continue;
        if (slot.type == FloatFormat && slot.formatTaken)
            frame[k] = scanFloatWith(slot.text.c_str(), argument.text.c_str());
        else if (slot.type == IntegerFormat && slot.formatTaken)
            frame[k] = float(scanIntegerWith(slot.text.c_str(), argument.text.c_str()));
        else if (slot.type == ListIndex)
            frame[k] = float(indexInList(slot.list, argument.text));
    }
}

} // namespace zentor
