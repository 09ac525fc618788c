/*
 * Turns the elements of one chosen HID device into module parameters and MIDI events.
 * applySettings attaches the module to the device picked in the choice parameter, and from then on
 * elementChanged sets the matching parameter and puts the change into a ring. process empties that
 * ring once per block into MIDI output 0. The ring and the started flag are shared under
 * queueLock; settings, counters and one-shot flags cross threads as atomics. Logging, and the
 * renaming of parameters for a new device, wait for onIdle.
 */
#include "devices/HIDToMIDI.h"

#include "engine_records/DSPInfo.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "foundation/CheckedConversion.h"
#include "foundation/Log.h"
#include "foundation/LookupTables.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/ModuleDeclaration.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{
namespace
{

const char kNotChosen[] = "no info yet, device not chosen";
const char kDeviceTypeKey[] = "deviceType";

ZHIDManager& manager()
{
    return Singleton<ZHIDManager>::instance();
}

// Entry 0 is "None", so the device at list position n is choice n + 1; applySettings subtracts the
// one again.
std::vector<std::string> deviceChoices()
{
    std::vector<std::string> choices{translate("None")};
    for (const auto& device : manager().getDevices())
        choices.push_back(device->getName());
    return choices;
}

// One line of the mapping text, matching what process sends. A ranged axis with index 1 at offset
// 4 reads "0004", the name padded or cut to 16 characters, then "CC: 1(abs)". Buttons above 127
// show "WRAP" because process keeps only the low seven bits of the index: button 130 plays note 2.
std::string mappingLine(const HIDElement& element, bool pitchBend)
{
    char line[128];
    const char* range = element.hasRange ? "(abs)" : "(rel)";
    if (element.kind == 0 && (element.index != 0 || !pitchBend))
        std::snprintf(line, sizeof(line), "%04lX %-16.16s CC:%2ld%s\n", long(element.offset),
                      element.name.c_str(), long(element.index), range);
    else if (element.kind == 0)
        std::snprintf(line, sizeof(line), "%04lX %-16.16s Pitch Bend%s\n", long(element.offset),
                      element.name.c_str(), range);
    else
        std::snprintf(line, sizeof(line), "%04lX %-16.16s NOTE:%s\n", long(element.offset),
                      element.name.c_str(), element.index > 127 ? "WRAP" : noteName(element.index));
    return line;
}

} // namespace

ZHIDToMIDI::ZHIDToMIDI()
{
    setTypeId("com.zentor.ZHIDToMIDI");
    setTypeName("HID Data Extractor (MIDI)");
    setName("HID Data Extractor (MIDI)");
    ZHIDManager& hid = manager();
    // The devices have to be opened before the choice list below is built from them. The thread is
    // started only when init found a device.
    if (!hid.isInitialized())
    {
        if (hid.init())
            hid.start();
        else if (ErrorReporter* reporter = getErrorReporter())
            reporter->showError(translate("DirectX8 minimum is required in order to use HID Devices"), 0, 0);
        else
            logError("DirectX8 minimum is required in order to use HID Devices");
    }
    addMIDIOutputs(1);
    const double devices = double(hid.getDevices().size());
    addChoice(ParameterDevice, translate("HID Device"), deviceChoices())
        .range(0, devices + 1)
        .step(1)
        .defaultValue(0)
        .control(GuiType::Choice);
    addToggle(ParameterPitchBend, translate("Axis1->PitchBend"))
        .defaultValue(true)
        .control(GuiType::Checkbox);
    addText(ParameterMapping, translate("Fixed MIDI Mapping"))
        .defaultValue(kNotChosen)
        .control(GuiType::Textarea);
    char name[32];
    // Axis ids run from 3 to 18 and button ids from 19 to 530, so raising kAxes would run into the
    // first button. The names shown count from 1, the indices from 0.
    for (int i = 0; i < kAxes; ++i)
    {
        std::snprintf(name, sizeof(name), "Axis%u", unsigned(i + 1));
        addNumber(ParameterFirstAxis + i, name).range(0, 1).step(0.01).decimals(3).control(GuiType::NoGui);
    }
    for (int i = 0; i < kButtons; ++i)
    {
        std::snprintf(name, sizeof(name), "Button%u", unsigned(i + 1));
        addNumber(ParameterFirstButton + i, name).range(0, 1).step(0.01).decimals(3).control(GuiType::NoGui);
    }
    addToggle(ParameterTriggers, translate("Buttons Are Triggers"))
        .defaultValue(false)
        .control(GuiType::Checkbox);
}

ZHIDToMIDI::~ZHIDToMIDI()
{
    // First: after this no element change reaches the module.
    if (device)
        device->removeElementListener(this);
    device = nullptr;
    // The manager may already be deleted at exit, and asking for the instance would then make a
    // new one.
    if (Singleton<ZHIDManager>::exists())
        manager().removeListener(this);
    idle.leave();
}

// Registers for device list changes first; the destructor takes that back whether or not the rest
// succeeds. The idle subscription comes last, so a module that failed to initialise is not joined.
bool ZHIDToMIDI::init(TrunelContext* context, DSPInfo* dspInfo)
{
    manager().addListener(this);
    if (!Trunel::init(context, dspInfo))
        return false;
    if (!manager().isInitialized())
    {
        logError("ZHIDToMIDI::init() HID failure, returning false!");
        return false;
    }
    idle.join(*this);
    return true;
}

// The caller holds queueLock. Old entries stay in the array, but with a count of 0 nothing reads
// them before they are overwritten.
void ZHIDToMIDI::clearQueue()
{
    queueHead = 0;
    queueCount = 0;
}

void ZHIDToMIDI::start()
{
    Trunel::start();
    {
        // The manager's thread reads started under this lock, so no change can slip in between
        // setting the flag and emptying the ring.
        ScopedLock hold(queueLock);
        started = true;
        clearQueue();
    }
    logInfo("ZHIDToMIDI::start()");
}

void ZHIDToMIDI::stop()
{
    Trunel::stop();
    {
        // From here elementChanged still moves the parameters but queues nothing, and changes not
        // yet played are discarded.
        ScopedLock hold(queueLock);
        started = false;
        clearQueue();
    }
    logInfo("ZHIDToMIDI::stop()");
}

void ZHIDToMIDI::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == ParameterDevice || id == ParameterPitchBend || id == ParameterTriggers ||
        id == BuiltinParameter::ChannelsCreated)
        applySettings();
}

// Rereads all settings and attaches to the chosen device from scratch, even when only a toggle
// changed. The module has no device afterwards unless the choice lies within the manager's list.
void ZHIDToMIDI::applySettings()
{
    bool bend = true, trigger = false;
    if (Parameter* p = getParameter(ParameterPitchBend))
        p->getValue(bend);
    if (Parameter* p = getParameter(ParameterTriggers))
        p->getValue(trigger);
    pitchBend.store(bend);
    triggers.store(trigger);
    // Adding a half picks the nearest choice, so a stored 1.9999 selects 2 and not 1.
    const int chosen = saturatingCast<int>(getParameterNumber(ParameterDevice, 0.0) + 0.5);
    // Detach before clearing gone: once removal returns, the old device can no longer raise the
    // flag for the new one.
    if (device)
        device->removeElementListener(this);
    device = nullptr;
    gone.store(false);
    Parameter* mapping = getParameter(ParameterMapping);
    if (!Singleton<ZHIDManager>::exists() || !mapping)
        return;
    const auto& devices = manager().getDevices();
    if (chosen <= 0)
    {
        setParameterText(mapping, std::string(kNotChosen));
        fireParameterUpdate(mapping, false);
        return;
    }
    if (size_t(chosen) <= devices.size())
    {
        device = devices[size_t(chosen) - 1].get();
        std::string text;
        for (const auto& entry : device->getElements())
            text += mappingLine(entry.second, bend);
        setParameterText(mapping, text);
        fireParameterUpdate(mapping, false);
        logInfo(text);
        rename.store(true);
        // A device that failed earlier has told its listeners once and will not do so again, so
        // the flag is raised here for onIdle to report.
        if (device->isGone())
            gone.store(true);
        device->addElementListener(this);
        return;
    }
    logInfo("This device is no longer there");
    if (!hasCustomData(kDeviceTypeKey))
        return;
    const std::string saved = getCustomData(kDeviceTypeKey);
    const int wanted = saved == "Mouse"      ? platform::hid::TypeMouse
                       : saved == "Keyboard" ? platform::hid::TypeKeyboard
                                             : -1;
    if (wanted < 0)
        return;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i]->getType() == wanted)
        {
            logInfo("Found an equivalent device");
            if (Parameter* choice = getParameter(ParameterDevice))
            {
                // Only the choice parameter changes here, to i + 1 because 0 is "None"; device
                // stays null until the settings are applied again.
                setParameterDouble(choice, double(i + 1));
                fireParameterUpdate(choice, true);
            }
            return;
        }
    logInfo("Didn't find any equivalent device");
}

// Stores the type for the search in applySettings. Without a device, or with one of another type,
// the stored value is left as it was.
void ZHIDToMIDI::preSave()
{
    Trunel::preSave();
    if (!device)
        return;
    if (device->getType() == platform::hid::TypeMouse)
        setCustomData(kDeviceTypeKey, "Mouse");
    else if (device->getType() == platform::hid::TypeKeyboard)
        setCustomData(kDeviceTypeKey, "Keyboard");
}

// Runs with the device's lock held, so it must stay short. The parameter is set even while
// processing is stopped; only the ring depends on started. The ring keeps a pointer to the
// element, which holds because device objects stay in the manager's list until close.
void ZHIDToMIDI::elementChanged(const HIDElement& element, uint32_t timeStamp, int32_t value)
{
    if (element.kind == platform::hid::KindAxis)
    {
        Parameter* p = element.index < kAxes ? getParameter(ParameterFirstAxis + element.index) : nullptr;
        if (element.hasRange)
        {
            // A value above the maximum is dropped altogether, from the parameter and from the
            // MIDI.
            if (value > element.maximum)
                return;
            if (p && element.maximum != 0)
            {
                // Scaled by the maximum alone: 64 of 255 gives about 0.251. An axis without a
                // range reports movement instead, and -3 becomes three steps down.
                setParameterFloat(p, float(value) / float(element.maximum));
                fireParameterUpdate(p, true);
            }
        }
        else if (p && value > 0)
            stepLinkedUp(p, value);
        else if (p && value < 0)
            stepLinkedDown(p, -value);
    }
    else if (element.kind == platform::hid::KindButton)
    {
        Parameter* p =
            element.index < kButtons ? getParameter(ParameterFirstButton + element.index) : nullptr;
        const float v = element.maximum != 0 ? float(value) / float(element.maximum) : 0.0f;
        // With triggers on, a release (0) leaves the parameter alone and only presses are passed
        // on. Buttons from index 512 up have no parameter but still reach the ring.
        if (p && (v != 0.0f || !triggers.load()))
        {
            setParameterFloat(p, v);
            fireParameterUpdate(p, true);
        }
    }
    ScopedLock hold(queueLock);
    if (!started)
        return;
    // A full ring refuses the newest change and keeps the older ones in order.
    if (queueCount == kQueueRoom)
    {
        queueFull.fetch_add(1);
        return;
    }
    // The write position wraps: with head 2047 and one entry waiting, the next goes to slot 0.
    queue[(queueHead + queueCount) % kQueueRoom] = HIDEvent{&element, timeStamp, value};
    ++queueCount;
}

// Empties the whole ring in each block that gets the lock, giving each change its own frame. With
// 64 frames and 100 changes, 64 are handled and 36 counted as dropped. Without a DSPInfo there are
// no frames and all of them are dropped.
void ZHIDToMIDI::process()
{
    if (!queueLock.tryLock())
        return;
    MIDIEventBuffer& out = getMIDIOut(0);
    const int32_t frames = getDSPInfo() ? int32_t(getDSPInfo()->blockSize) : 0;
    const bool bend = pitchBend.load(std::memory_order_relaxed);
    const bool trigger = triggers.load(std::memory_order_relaxed);
    int32_t f = 0;
    uint32_t dropped = 0;
    while (queueCount > 0)
    {
        const HIDEvent event = queue[queueHead];
        queueHead = (queueHead + 1) % kQueueRoom;
        --queueCount;
        if (f >= frames)
        {
            ++dropped;
            continue;
        }
        const HIDElement& element = *event.element;
        bool send = true;
        uint8_t bytes[3] = {0, 0, 0};
        if (element.kind == platform::hid::KindAxis && !(element.index == 0 && bend))
        {
            // Controller numbers wrap at 128, so axis 130 sends controller 2.
            const int controller = element.index & 0x7F;
            int value;
            // Scales to seven bits, cutting the fraction: 128 of 255 gives 63. Negative values are
            // brought to 0 by the clamp below.
            if (element.hasRange)
                value = element.maximum != 0 ? int(double(event.value) / double(element.maximum) * 127.0) : 0;
            else if (controller < 16)
            {
                uint8_t& state = controlState[controller];
                // Movement adds up in the controller's kept value and stops at the ends: 125 moved
                // by 5 gives 127 and is sent, a further move up changes nothing and is not.
                value = std::clamp(int(state) + event.value, 0, 127);
                send = value != int(state);
                state = uint8_t(value);
            }
            else
            {
                // No state kept beyond controller 15: nothing sent.
                value = 0;
                send = false;
            }
            bytes[0] = uint8_t(MIDIStatus::ControlChange | channel);
            bytes[1] = uint8_t(controller);
            bytes[2] = uint8_t(std::clamp(value, 0, 127));
        }
        else if (element.kind == platform::hid::KindAxis)
        {
            int value;
            if (element.hasRange)
                value =
                    element.maximum != 0 ? int(double(event.value) / double(element.maximum) * 16383.0) : 0;
            else
            {
                // Movement accumulates from 8191, where pitchBendState starts, and is sent only
                // when the value changes.
                value = std::clamp(pitchBendState + event.value, 0, 16383);
                send = value != pitchBendState;
                pitchBendState = value;
            }
            value = std::clamp(value, 0, 16383);
            bytes[0] = uint8_t(MIDIStatus::PitchBend | channel);
            // Low seven bits first, then the high seven: 8191 becomes 127 and 63.
            bytes[1] = uint8_t(value % 128);
            bytes[2] = uint8_t(value / 128);
        }
        else if (event.value == element.maximum)
        {
            bytes[0] = uint8_t(MIDIStatus::NoteOn | channel);
            bytes[1] = uint8_t(element.index & 0x7F);
            bytes[2] = 127;
        }
        else
        {
            // Any value other than the maximum counts as a release. With triggers on it sends no
            // note-off.
            send = !trigger;
            bytes[0] = uint8_t(MIDIStatus::NoteOff | channel);
            bytes[1] = uint8_t(element.index & 0x7F);
            bytes[2] = 0;
        }
        if (send)
            out.push_back(makeMIDIEvent(bytes[0], bytes[1], bytes[2], f));
        // A change takes its frame even when nothing was sent for it.
        ++f;
    }
    queueLock.unlock();
    if (dropped)
        tooMany.fetch_add(dropped, std::memory_order_relaxed);
}

// Only raises a flag, since this is the manager's thread; onIdle writes the log line and the
// mapping text.
void ZHIDToMIDI::deviceGone()
{
    gone.store(true);
}

void ZHIDToMIDI::hidDevicesChanged()
{
    parameterUpdate(ParameterDevice, getParameter(ParameterDevice));
}

// Each flag and counter is taken with an exchange, so an event is reported once, and one that
// arrives meanwhile waits for the next call.
void ZHIDToMIDI::onIdle()
{
    for (uint32_t n = tooMany.exchange(0); n > 0; --n)
        logError("ZHIDToMIDI::process() too many events!!!");
    if (const uint32_t n = queueFull.exchange(0))
        logErrorLine() << "ZHIDToMIDI: " << n << " HID events dropped, the queue was full";
    if (gone.exchange(false) && device)
    {
        logErrorLine() << "ZHIDToMIDI: the HID device *" << device->getName()
                       << "* is gone; the module is quiet";
        if (Parameter* mapping = getParameter(ParameterMapping))
        {
            setParameterText(mapping, "device gone: " + device->getName());
            fireParameterUpdate(mapping, false);
        }
    }
    if (!rename.exchange(false) || !device)
        return;
    // Two passes: the device's elements name their parameters, then the ones left over get their
    // default names back, so no name of an earlier device remains.
    std::vector<bool> namedAxis(kAxes, false), namedButton(kButtons, false);
    for (const auto& entry : device->getElements())
    {
        const HIDElement& element = entry.second;
        const bool axis = element.kind == platform::hid::KindAxis;
        // Beyond the tables there is no parameter to name, and axis 16 would compute id 19, which
        // is the first button.
        if (axis ? element.index >= kAxes : element.index >= kButtons)
            continue;
        if (Parameter* p = getParameter((axis ? ParameterFirstAxis : ParameterFirstButton) + element.index))
            p->setName(element.name);
        (axis ? namedAxis : namedButton)[size_t(element.index)] = true;
    }
    char name[32];
    for (int i = 0; i < kAxes; ++i)
        if (!namedAxis[size_t(i)])
            if (Parameter* p = getParameter(ParameterFirstAxis + i))
            {
                std::snprintf(name, sizeof(name), "Axis%u", unsigned(i + 1));
                p->setName(name);
            }
    for (int i = 0; i < kButtons; ++i)
        if (!namedButton[size_t(i)])
            if (Parameter* p = getParameter(ParameterFirstButton + i))
            {
                std::snprintf(name, sizeof(name), "Button%u", unsigned(i + 1));
                p->setName(name);
            }
}

void bindHIDModules(BuiltinModuleBinder& binder)
{
    binder.bind<ZHIDToMIDI>("ZHIDToMIDI");
}

} // namespace zentor
