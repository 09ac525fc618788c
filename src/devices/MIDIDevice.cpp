/*
 * Makes one MIDI port a module: kind 0 receives from the port, kind 1 sends to it. Clock callbacks
 * drive it through tick, which fills an input's buffer before the block and sends an output's
 * events after it. Controller parameters of an output are noted in pendingValues and pendingMarks
 * by parameterUpdate and sent by the next processOutput. An input can also have outputs as
 * feedback destinations: each of its controller links is then mirrored there, so that the linked
 * parameter's changes go back out to the hardware.
 */
#include "devices/MIDIDevice.h"

#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/MidiHelpers.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "model/module/ChannelEntry.h"
#include "model/module/ModuleDeclaration.h"
#include "model/parameters/Parameter.h"
#include "platform/midi/MIDIBackend.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace zentor
{
namespace
{

DeviceManager& midiDeviceManager()
{
    return Singleton<DeviceManager>::instance();
}

// From this block length up, messages are placed by their time stamps. 1024 frames at 44100 Hz
// (0.02322 s) reach it, at 48000 Hz (0.02133 s) they do not.
constexpr double kLongBlockSeconds = 0.0232;

} // namespace

MIDIDevice::MIDIDevice(const std::string& identifier, uint32_t port, uint32_t inputs, uint32_t outputs,
                       uint32_t deviceKind)
    : portId(port), deviceInputCount(inputs), deviceOutputCount(outputs), kind(deviceKind),
      milliseconds(&platform::midiMilliseconds)
{
    setTypeId(identifier);
    setTypeName(identifier);
    logInfoLine() << "MIDIDevice: " << identifier << " id: " << portId << " ins: " << deviceInputCount
                  << " outs: " << deviceOutputCount << " allocated!";
    // The directions cross over: what the port sends out enters the module as input, and what the
    // port receives leaves it as output.
    setChannelCount(ChannelDirectionInput, ChannelKindMIDI, int32_t(deviceOutputCount));
    setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, int32_t(deviceInputCount));

    // Without a record for the port the identifier stays as the type name.
    if (MIDIDeviceRecord* record = midiDeviceManager().getMIDIDeviceRecord(int(portId)))
    {
        setTypeName(record->uniqueName);
        setCustomData("DeviceName", record->uniqueName);
        setName(record->uniqueName);
    }

    if (kind == 0)
    {
        createCCParameters(0);
    }
    else
    {
        const std::string channelWord = translate("Channel ");
        // One parameter for each controller of each channel, 2048 in all. The id is channel * 128
        // + controller, counted from 0, so controller 7 on the second channel is 135;
        // processOutput takes the id apart the same way.
        for (int32_t channel = 0; channel < 16; ++channel)
            for (int32_t controller = 0; controller < 128; ++controller)
            {
                char name[160];
                std::snprintf(name, sizeof(name), "CC_%03d %s %s%2d", int(controller), ccNames[controller],
                              channelWord.c_str(), int(channel + 1));
                const int32_t row = channel * 128 + controller;
                addNumber(row, name).range(0.0, 1.0).step(0.01).parameter().setSaved(false);
                setCCType(row, CCTypeAbsolute7);
            }
        setEditorKind(2);
    }
    setCapabilityFlags(TrunelFlags::ProcessingMode | TrunelFlags::Offline);
    // Consumers take the input's events as its pre-block tick left them.
    setOwnFetch(true);

    int32_t jitter = SettingsDefaults::MIDI_reduceJitter;
    Prefs::readInt(SettingsKeys::MIDI_reduceJitter, &jitter);
    // Only a setting of 1 turns it on here; init and postDSPInfoChanged also look at the block
    // length.
    reduceJitter.store(jitter == 1, std::memory_order_relaxed);
}

MIDIDevice::~MIDIDevice()
{
    // Off the clock first: no block can reach the driver once it is gone.
    removeClockListener();
    // An exception leaving a destructor would end the program, so whatever the driver throws is
    // logged and the rest of the clean-up still runs.
    try
    {
        driver.reset();
    }
    catch (const std::exception& error)
    {
        logErrorLine() << "MIDIDevice:" << error.what();
    }
    catch (...)
    {
        logErrorLine() << "unknown exception on MIDIDevicee dtor " << getTypeName();
    }
    releasePort();
    // At exit the device manager may be gone already, and it must not be made anew just to
    // unregister a name.
    if (Singleton<DeviceManager>::exists())
    {
        if (kind == 0)
            midiDeviceManager().unregisterMIDIInputName(getUID());
        else
            midiDeviceManager().unregisterMIDIOutputName(getUID());
    }
    // The feedback partners hold plain pointers to this device, so it has to leave their lists
    // before it is freed.
    leaveFeedback();
}

// Null when there is no context or the context is not an instance; callers check for it.
TrunelInstance* MIDIDevice::getInstance()
{
    return dynamic_cast<TrunelInstance*>(getContext());
}

// --- Set-up ---

bool MIDIDevice::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    try
    {
        driver = std::make_unique<MIDIDriver>(int(portId));
    }
    catch (const std::exception& error)
    {
        logErrorLine() << "MIDIDevice::init()" << error.what();
        // Channels are created even without a driver, so the module has its inputs and outputs
        // although init reports failure.
        createChannels();
        return false;
    }
    catch (...)
    {
        logErrorLine() << "ERROR: init Of MIDIDevice " << getTypeName();
        createChannels();
        return false;
    }
    if (!createChannels())
        return false;
    // Needs the channels, because it reserves room in output buffer 0. The clock listener follows
    // later still, so that no tick comes before driver and buffers are ready.
    updateBlockSettings();
    parameterUpdate(-1, nullptr);
    addClockListener(settings);
    // Long blocks turn this on whatever the preference says.
    if (settings && settings->blockSeconds >= kLongBlockSeconds)
        reduceJitter.store(true, std::memory_order_relaxed);
    return true;
}

void MIDIDevice::updateBlockSettings()
{
    DSPInfo* settings = getDSPInfo();
    if (!settings)
        return;
    // At least 64 events, however short the block.
    eventsPerBlock =
        uint32_t(std::max(midiEventsPerBlock(settings->sampleRate, int(settings->blockSize)), 64));
    // Reserved here because processInput stops at the buffer's capacity and so never makes it grow
    // while processing.
    if (kind == 0 && getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) > 0)
        getMIDIOut(0).reserve(eventsPerBlock);
}

// Uses the settings' own clock if there is one, otherwise the context. The choice is remembered,
// because removal has to go to the same object even after the settings have changed.
void MIDIDevice::addClockListener(DSPInfo* settings)
{
    if (settings && settings->ownClock)
    {
        listenerClock = settings->ownClock;
        listenerClock->addPreClockListener(this);
        listenerClock->addPostClockListener(this);
    }
    else if (TrunelContext* context = getContext())
    {
        listenerContext = context;
        context->addPreClockListener(this);
        context->addPostClockListener(this);
    }
}

void MIDIDevice::removeClockListener()
{
    if (listenerClock)
    {
        listenerClock->removePreClockListener(this);
        listenerClock->removePostClockListener(this);
    }
    if (listenerContext)
    {
        listenerContext->removePreClockListener(this);
        listenerContext->removePostClockListener(this);
    }
    // With both pointers cleared, a second call does nothing.
    listenerClock = nullptr;
    listenerContext = nullptr;
}

void MIDIDevice::preDSPInfoChanged() {}

void MIDIDevice::postDSPInfoChanged()
{
    updateBlockSettings();
    DSPInfo* settings = getDSPInfo();
    // Block length alone decides here; the preference is not read again.
    reduceJitter.store(settings && settings->blockSeconds >= kLongBlockSeconds, std::memory_order_relaxed);
    // The new settings may carry another clock, so a registered device moves over. One that was
    // never registered stays off the clock.
    if (listenerClock || listenerContext)
    {
        removeClockListener();
        addClockListener(settings);
    }
}

void MIDIDevice::configChanged(const std::string& key, const std::string& value)
{
    Trunel::configChanged(key, value);
    if (key != SettingsKeys::MIDI_reduceJitter)
        return;
    // Values other than "0" and "1" change nothing.
    if (value == "0")
    {
        reduceJitter.store(false, std::memory_order_relaxed);
        logInfoLine() << "Reduce Jitter turned off through config for: " << getTypeName();
    }
    else if (value == "1")
    {
        reduceJitter.store(true, std::memory_order_relaxed);
        logInfoLine() << "Reduce Jitter turned on through config for: " << getTypeName();
    }
}

void MIDIDevice::acquire()
{
    if (TrunelInstance* instance = getInstance())
    {
        midiDeviceManager().acquireMIDIDevice(instance, int(portId));
        // Set only if the port was really requested, so that releasePort gives back nothing that
        // was not taken.
        acquired = true;
    }
    logInfoLine() << "MIDIDevice: " << getTypeId() << " is acquired";
}

void MIDIDevice::release()
{
    leaveFeedback();
    releasePort();
    acquired = false;
    logInfoLine() << "MIDIDevice: " << getTypeId() << " is released";
}

void MIDIDevice::leaveFeedback()
{
    // Works on a copy, since removing a destination or source erases it from the member list
    // during the loop. Both ends are told each time, so neither keeps a pointer to the other.
    const std::vector<MIDIDevice*> destinations = feedbackDestinations;
    for (MIDIDevice* output : destinations)
    {
        removeFeedbackDestination(output);
        output->removeFeedbackSource(this);
    }
    const std::vector<MIDIDevice*> sources = feedbackSources;
    for (MIDIDevice* input : sources)
    {
        input->removeFeedbackDestination(this);
        removeFeedbackSource(input);
    }
}

void MIDIDevice::releasePort()
{
    if (acquired)
        if (TrunelInstance* instance = getInstance())
            midiDeviceManager().releaseMIDIDevice(instance, int(portId));
}

// Runs one driver method. True only if it was called and returned normally; an inactive device, a
// missing driver or an exception gives false.
bool MIDIDevice::runDriver(const char* step, void (MIDIDriver::*call)())
{
    logInfoLine() << "MIDIDevice::" << step << "()";
    if (!isActive() || !driver)
        return false;
    try
    {
        (driver.get()->*call)();
        return true;
    }
    catch (...)
    {
        logErrorLine() << "MidiDevice: " << getTypeId() << " unknown exception in " << step;
    }
    return false;
}

void MIDIDevice::start()
{
    // A reference of 0 makes the first block measure from the clock's zero, so recent messages
    // land near its end.
    if (runDriver("start", &MIDIDriver::start))
        referenceTime.store(0, std::memory_order_relaxed);
}

void MIDIDevice::stop()
{
    runDriver("stop", &MIDIDriver::stop);
}

void MIDIDevice::setActive(bool on)
{
    Trunel::setActive(on);
    // The name is registered when the device is switched off; the destructor unregisters it.
    if (on || !Singleton<DeviceManager>::exists())
        return;
    if (kind == 0)
        midiDeviceManager().registerMIDIInputName(getUID(), getName());
    else
        midiDeviceManager().registerMIDIOutputName(getUID(), getName());
}

void MIDIDevice::preSave()
{
    MIDICCSource::preSave();
    if (getName() != getTypeName())
        setCustomData("displayName", getName());
}

void MIDIDevice::postLoad()
{
    MIDICCSource::postLoad();
    if (hasCustomData("displayName"))
        applyName(getCustomData("displayName"));
}

// --- Processing ---

void MIDIDevice::tick(uint64_t samplePosition, bool beforeBlock)
{
    if (!isActive())
        return;
    // An input runs before the block, so its events are ready when other modules fetch them.
    if (beforeBlock && kind == 0)
    {
        if (getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) == 0)
            return;
        MIDIEventBuffer& out = getMIDIOut(0);
        out.clear();
        process();
        // The driver is read in the other modes too and the result thrown away, so old messages do
        // not pile up and arrive late.
        if (getProcessingMode() != ProcessingModeProcess)
            out.clear();
        else if (isMonitoring())
            if (MidiActivityFlags* activity = getMIDIActivity(ChannelDirectionOutput, 0))
                markMidiChannelsUsed(*activity, out);
        return;
    }
    // An output runs after the block, once the modules cabled into it can deliver that block's
    // events.
    if (!beforeBlock && kind == 1 && getProcessingMode() == ProcessingModeProcess)
    {
        gatherInputs(CycleStamp(samplePosition), true);
        process();
    }
}

void MIDIDevice::fetchOutput(const ChannelEntry& out, CycleStamp, float**, MIDIEventBuffer* midi, float**,
                             float**)
{
    // Only an active input's MIDI output 0 can be fetched. The events are appended and the buffer
    // is left as it is, so several consumers can read the same block.
    if (!midi || !isActive() || kind != 0 || out.kind != ChannelKindMIDI || out.index != 0 ||
        getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) == 0)
        return;
    const MIDIEventBuffer& events = getMIDIOut(0);
    midi->appendEvents(events.data(), events.data() + events.size());
}

void MIDIDevice::process()
{
    if (!driver)
        return;
    if (kind == 0)
        processInput();
    else
        processOutput();
}

// Moves waiting messages into the output buffer and gives each a frame. It stops at eventsPerBlock
// or at the buffer's capacity; what is left stays with the driver for a later block.
void MIDIDevice::processInput()
{
    DSPInfo* settings = getDSPInfo();
    if (!settings || getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) == 0)
        return;
    // Milliseconds to nanoseconds, the unit in which message times are compared below.
    const uint64_t now = uint64_t(milliseconds()) * 1000000u;
    const uint64_t reference = referenceTime.load(std::memory_order_relaxed);
    const uint64_t span = now - reference;
    // While rendering offline, live input is discarded.
    if (settings->offline.load(std::memory_order_relaxed))
        driver->clearInput();
    const uint32_t frames = settings->blockSize;
    MIDIEventBuffer& out = getMIDIOut(0);
    const bool jitter = reduceJitter.load(std::memory_order_relaxed);
    MIDIDriver::Message message;
    for (uint32_t k = 0; k < eventsPerBlock && out.size() < out.capacity(); ++k)
    {
        if (!driver->popInput(message))
            break;
        int32_t frame = 0;
        if (jitter)
        {
            if (message.time > reference && span > 0)
            {
                // Places the message in proportion to its time since the last pass: 5 ms into a
                // span of 10 ms with 512 frames gives frame 256. Messages not later than the
                // reference keep frame 0, and ones stamped at or after now get the last frame.
                const double offset = double(message.time - reference) / double(span) * double(frames);
                frame = offset >= double(frames) ? int32_t(frames) - 1 : int32_t(offset);
            }
        }
        else
        {
            // Without time stamps the messages simply follow one another, one per frame: with 64
            // frames, message 70 shares frame 63.
            frame = k >= frames ? int32_t(frames) - 1 : int32_t(k);
        }
        MIDIEvent event;
        event.status = message.status;
        event.data1 = message.data1;
        event.data2 = message.data2;
        event.frame = frame;
        event.timeStamp = message.time;
        out.push_back(event);
    }
    referenceTime.store(uint64_t(milliseconds()) * 1000000u, std::memory_order_relaxed);
    handleCCEvents(out);
}

void MIDIDevice::processOutput()
{
    DSPInfo* settings = getDSPInfo();
    if (settings && settings->offline.load(std::memory_order_relaxed))
    {
        // Pending controller changes are forgotten while offline, so they do not all go out when
        // live processing resumes.
        for (auto& marks : pendingMarks)
            marks.store(0, std::memory_order_relaxed);
        return;
    }
    const MIDIEventBuffer* in =
        getChannelCount(ChannelDirectionInput, ChannelKindMIDI) > 0 ? &getMIDIIn(0) : nullptr;
    // No return stands between this and flushOutput, so a locked pass always goes on to the flush.
    driver->lockOutput();
    if (in)
        for (const MIDIEvent& event : *in)
            driver->queueShortMessage(event.status, event.data1 & 0x7F, event.data2 & 0x7F,
                                      event.frame > 0 ? uint32_t(event.frame) : 0u);
    for (size_t word = 0; word < pendingMarks.size(); ++word)
    {
        // Takes 64 marks at once and clears them. A change marked after this point keeps its mark
        // for the next block.
        uint64_t marks = pendingMarks[word].exchange(0, std::memory_order_acq_rel);
        while (marks)
        {
            // Handles the lowest set mark, then clears it. Bit 7 of word 2 is id 135: second
            // channel, controller 7.
            const int bit = __builtin_ctzll(marks);
            marks &= marks - 1;
            const int32_t id = int32_t(word * 64 + size_t(bit));
            const double value =
                std::clamp(pendingValues[size_t(id)].load(std::memory_order_relaxed), 0.0, 1.0);
            const uint8_t status = uint8_t(MIDIStatus::ControlChange + id / 128);
            const uint8_t controller = uint8_t(id % 128);
            // A 14-bit pair only where its partner controller exists (0 to 31).
            if (getCCType(id) != CCTypeAbsolute7 && controller < 32)
            {
                // High seven bits go to the controller, low seven to the one 32 above: 0.5 gives
                // 8191, sent as 63 and 127.
                const int v = int(value * 16383.0);
                driver->queueShortMessage(status, controller, uint8_t(v / 128));
                driver->queueShortMessage(status, uint8_t(controller + 32), uint8_t(v % 128));
            }
            else
            {
                // Rounds to the nearest step, so 0.5 becomes 64.
                driver->queueShortMessage(status, controller, uint8_t(int(value * 127.0 + 0.5)));
            }
        }
    }
    driver->flushOutput();
}

void MIDIDevice::parameterUpdate(int32_t id, Parameter* parameter)
{
    MIDICCSource::parameterUpdate(id, parameter);
    // Covers the update with id -1 that init sends, and parameters that are not controllers.
    if (kind != 1 || id < 0 || id >= kControllers || !parameter)
        return;
    double value = 0.0;
    parameter->getValue(value);
    // The value goes in before its mark, so whoever takes the mark reads this value or a newer
    // one. Several changes within a block leave one mark and send only the last value.
    pendingValues[size_t(id)].store(value, std::memory_order_relaxed);
    pendingMarks[size_t(id) / 64].fetch_or(uint64_t(1) << (id % 64), std::memory_order_acq_rel);
}

void MIDIDevice::fireParameterUpdateQueued(Parameter* parameter, ReachedParameters& reached)
{
    if (kind == 0)
    {
        MIDICCSource::fireParameterUpdateQueued(parameter, reached);
        return;
    }
    if (!parameter)
        return;
    // Stops the echo: when the change began at the same controller of a MIDI device, as with an
    // input mirrored on this output, the parameter is not added to reached.
    if (!reached.empty() && reached[0] && dynamic_cast<MIDIDevice*>(reached[0]->getSource()) &&
        reached[0]->getId() == parameter->getId())
        return;
    reached.push_back(parameter);
}

// --- Feedback ---

bool MIDIDevice::mirrors(int32_t id) const
{
    if (id < 0 || id >= kControllers)
        return false;
    // Only the two absolute types are mirrored.
    const int32_t type = getCCType(id);
    return type == CCTypeAbsolute7 || type == CCTypeAbsolute14;
}

// For a link from a controller of this input to a listener, adds the way back: from the listener
// to the same controller on output. The type is copied before the update fires, because
// processOutput chooses between 7 and 14 bits by it, and firing at once brings the hardware to the
// listener's present state.
void MIDIDevice::mirrorLink(MIDIDevice& output, const ParameterLinkPair& link)
{
    if (!link.producer || !link.listener || !link.listener->getSource())
        return;
    const int32_t id = link.producer->getId();
    if (!mirrors(id))
        return;
    Parameter* mirror = output.getParameter(id);
    if (!mirror)
        return;
    link.listener->getSource()->addParameterLink(link.listener->getId(), mirror);
    output.setCCType(id, getCCType(id));
    output.setParameterFrom(mirror, link.listener);
    output.fireParameterUpdate(mirror, true);
}

void MIDIDevice::unmirrorLink(MIDIDevice& output, const ParameterLinkPair& link)
{
    if (!link.producer || !link.listener || !link.listener->getSource())
        return;
    // The controller type is not tested here, so removing a destination also undoes links whose
    // controller has changed type since.
    if (Parameter* mirror = output.getParameter(link.producer->getId()))
        link.listener->getSource()->removeParameterLink(link.listener->getId(), mirror);
}

void MIDIDevice::addFeedbackDestination(MIDIDevice* output)
{
    // A second entry for the same output would mirror every link twice.
    if (!output || hasFeedbackDestination(output))
        return;
    feedbackDestinations.push_back(output);
    // Covers the links that exist now; later ones are mirrored by addParameterLink.
    stepLinks(*output, &MIDIDevice::mirrorLink);
}

void MIDIDevice::removeFeedbackDestination(MIDIDevice* output)
{
    auto it = std::find(feedbackDestinations.begin(), feedbackDestinations.end(), output);
    if (it == feedbackDestinations.end())
        return;
    feedbackDestinations.erase(it);
    stepLinks(*output, &MIDIDevice::unmirrorLink);
}

void MIDIDevice::stepLinks(MIDIDevice& output, LinkStep step)
{
    ParameterLinkList links;
    getParameterLinks(links);
    for (const ParameterLinkPair& link : links)
        (this->*step)(output, link);
}

bool MIDIDevice::hasFeedbackDestination(MIDIDevice* output) const
{
    return std::find(feedbackDestinations.begin(), feedbackDestinations.end(), output) !=
           feedbackDestinations.end();
}

// Only the back reference is kept here; the links themselves are handled by the input's
// destination list.
void MIDIDevice::addFeedbackSource(MIDIDevice* input)
{
    if (input && std::find(feedbackSources.begin(), feedbackSources.end(), input) == feedbackSources.end())
        feedbackSources.push_back(input);
}

void MIDIDevice::removeFeedbackSource(MIDIDevice* input)
{
    auto it = std::find(feedbackSources.begin(), feedbackSources.end(), input);
    if (it != feedbackSources.end())
        feedbackSources.erase(it);
}

void MIDIDevice::addParameterLink(int32_t producerId, Parameter* listener)
{
    MIDICCSource::addParameterLink(producerId, listener);
    // A link made while feedback is on is mirrored at once on each destination.
    stepProducerLink(producerId, listener, &MIDIDevice::mirrorLink);
}

void MIDIDevice::removeParameterLink(int32_t producerId, Parameter* listener)
{
    MIDICCSource::removeParameterLink(producerId, listener);
    stepProducerLink(producerId, listener, &MIDIDevice::unmirrorLink);
}

void MIDIDevice::stepProducerLink(int32_t producerId, Parameter* listener, LinkStep step)
{
    Parameter* producer = getParameter(producerId);
    if (!producer || !mirrors(producerId))
        return;
    for (MIDIDevice* output : feedbackDestinations)
        (this->*step)(*output, ParameterLinkPair{producer, listener});
}

void MIDIDevice::getFeedbackDestinations(std::vector<Trunel*>& out)
{
    out.insert(out.end(), feedbackDestinations.begin(), feedbackDestinations.end());
}

void MIDIDevice::getFeedbackSources(std::vector<Trunel*>& out)
{
    out.insert(out.end(), feedbackSources.begin(), feedbackSources.end());
}

void MIDIDevice::addFeedbackDestination(Trunel* destination)
{
    // Any other kind of module casts to null, which the typed overload ignores.
    addFeedbackDestination(dynamic_cast<MIDIDevice*>(destination));
}

void MIDIDevice::addFeedbackSource(Trunel* source)
{
    addFeedbackSource(dynamic_cast<MIDIDevice*>(source));
}

void MIDIDevice::removeFeedbackDestination(Trunel* destination)
{
    // Null is never stored in the list, so a module of another kind is not found and nothing
    // happens.
    removeFeedbackDestination(dynamic_cast<MIDIDevice*>(destination));
}

void MIDIDevice::removeFeedbackSource(Trunel* source)
{
    removeFeedbackSource(dynamic_cast<MIDIDevice*>(source));
}

} // namespace zentor
