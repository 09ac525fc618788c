/*
 * Keeps a list of numbers parsed from a text parameter, moves through it as note-ons arrive, and
 * publishes the current number on a parameter other modules can link to. rebuildList turns the
 * text into the list, decode advances the position, and output clamps and fires the result. One
 * lock guards both the list and the clamp limits; decode only tries it, so a block does not wait
 * for an edit to finish. The position is atomic because stop and a reset trigger clear it without
 * that lock. Text received over OSC waits in oscText until handleCommand sets it.
 */
#include "modules/midi/control/MIDIControlValueList.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/RealtimeSection.h"
#include "foundation/ScopedLock.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "foundation/TriggerSample.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace zentor
{

// "Modulation", whose user range the module keeps a copy of for the
// processing thread: every change of the range, on whatever thread it is
// made (editor, OSC, patch, preset), is made and copied under the list
// lock, under which alone the processing thread sets the value.
class MIDINoteOnToValueList::ModulationParameter : public Parameter
{
public:
    // The hard limits span the whole float range, so the user range alone decides what gets
    // through.
    explicit ModulationParameter(MIDINoteOnToValueList& module)
        : Parameter(&module, ParameterModulation, translate("Modulation"), 0.0, GuiType::Slider, true,
                    std::string(), 3, -double(std::numeric_limits<float>::max()),
                    double(std::numeric_limits<float>::max()), 0.01, DisplayCurve::Linear, std::string()),
          module(module)
    {
    }
    bool setUserMin(double value) override
    {
        return module.changeUserRange([&] { return Parameter::setUserMin(value); });
    }
    bool setUserMax(double value) override
    {
        return module.changeUserRange([&] { return Parameter::setUserMax(value); });
    }

private:
    MIDINoteOnToValueList& module;
};

MIDINoteOnToValueList::MIDINoteOnToValueList(bool passthroughForm)
    : MIDIControlBridge<Trunel>(passthroughForm)
{
    setTypes("com.zentor.MIDINoteOnToValueList", "Note On To Value List");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::Presets);
    addAudioInputs(1);
    Parameter& level = adoptParameter(std::make_unique<ModulationParameter>(*this));
    // The pointer has to be set before the bounds below: their setters run through
    // changeUserRange, which copies the range only once this is non-null.
    modulation = &level;
    level.setUserMin(0.0);
    level.setUserMax(1.0);
    level.setDefaultUserRange(0.0, 1.0);
    addText(ParameterValues, translate("Values"));
    // Clearing a vector keeps its capacity, so lists of up to 32 numbers are rebuilt without
    // allocating while the lock is held.
    values.reserve(32);
}

ContainedGUI* MIDINoteOnToValueList::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDINoteOnToValueListGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

void MIDINoteOnToValueList::nameChannels()
{
    nameInput(0, "Input Trigger for reset");
}

bool MIDINoteOnToValueList::readyToTick() const
{
    // A cable on the trigger input alone is enough, so resets work without incoming MIDI.
    return isChannelConnected(ChannelDirectionInput, 0) || isChannelConnected(ChannelDirectionInput, 1);
}

void MIDINoteOnToValueList::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // ChannelsCreated builds the list from the text the parameter already holds; later rebuilds
    // follow edits.
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterValues)
        rebuildList();
}

template <class Change> bool MIDINoteOnToValueList::changeUserRange(const Change& change)
{
    // Inside a block (a preset recalled there) the lock is only tried: a
    // busy lock leaves the range as it was.
    if (isInsideRealtimeSection())
    {
        if (!listLock.tryLock())
            return false;
    }
    else
        listLock.lock();
    const bool taken = change();
    if (modulation)
    {
        // Both bounds are read back from the parameter, not taken from the argument, so the copies
        // match it even when the change was refused or adjusted.
        userMin = modulation->getUserMin();
        userMax = modulation->getUserMax();
    }
    listLock.unlock();
    return taken;
}

bool MIDINoteOnToValueList::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kSetValuesCommand)
        return Trunel::handleCommand(command, argument);
    std::string text;
    // The command belongs to this module, so it counts as handled even when no text is waiting.
    if (!oscText.take(text))
        return true;
    Parameter* list = getParameter(ParameterValues);
    setParameterText(list, text);
    fireParameterUpdate(list, true);
    return true;
}

void MIDINoteOnToValueList::rebuildList()
{
    std::string text;
    if (Parameter* list = getParameter(ParameterValues))
        list->getValue(text);
    std::vector<std::string> pieces;
    splitString(trim(text), ";", pieces);
    // Fetching and splitting the text comes before the lock, which shortens the time decode can
    // find it held.
    ScopedLock hold(listLock);
    values.clear();
    for (const std::string& piece : pieces)
    {
        double value = 0.0;
        // A piece that is no number is dropped without leaving a gap: "0.1;x;0.3" gives two
        // values, at positions 0 and 1.
        if (ZStringToDouble(piece, &value))
            values.push_back(double(float(value)));
    }
    // Position 3 of a four-value list goes to 0 when the list shrinks to two. An empty list sends
    // every position to 0.
    if (position.load(std::memory_order_relaxed) >= values.size())
        position.store(0, std::memory_order_relaxed);
}

std::vector<double> MIDINoteOnToValueList::getValues()
{
    ScopedLock hold(listLock);
    return values;
}

void MIDINoteOnToValueList::stop()
{
    Trunel::stop();
    position.store(0, std::memory_order_relaxed);
}

// The caller holds listLock, since the limits are read here. The upper limit is applied last: with
// a range of 0 to 1, 5 comes out as 1.
void MIDINoteOnToValueList::output(double value)
{
    value = std::max(value, userMin);
    value = std::min(value, userMax);
    setParameterDouble(modulation, value);
    fireParameterUpdate(modulation, true);
}

void MIDINoteOnToValueList::decode(const MIDIEventBuffer& events)
{
    const float* trigger = getSampleIn(0);
    const int32_t frames = int32_t(getDSPInfo()->blockSize);
    // Ends equal to frames when the block has no trigger, which the tests below rely on.
    int32_t firstTrigger = 0;
    while (firstTrigger < frames && !isTriggerExactlyOne(trigger[firstTrigger]))
        ++firstTrigger;

    // The lock is held across the whole event loop, so every step in the block sees the same list
    // and limits.
    if (!events.empty() && listLock.tryLock())
    {
        for (const MIDIEvent& event : events)
        {
            // Applies to each event at or after the trigger. With 0.1;0.2;0.3 at position 0, a
            // trigger at frame 64 and note-ons at 10, 100 and 200, the first outputs 0.2; the
            // other two each output 0.1 and then 0.2.
            if (event.frame >= 0 && firstTrigger <= event.frame && firstTrigger < frames)
            {
                position.store(0, std::memory_order_relaxed);
                if (!values.empty())
                    output(values[0]);
            }
            if (statusKind(event) != MIDIStatus::NoteOn || (event.data2 & 0x7F) == 0)
                continue;
            if (values.empty())
            {
                position.store(0, std::memory_order_relaxed);
                output(userMin);
                continue;
            }
            // Wraps after the last value: in a three-value list, position 2 goes to 0.
            uint64_t next = position.load(std::memory_order_relaxed) + 1;
            if (next >= values.size())
                next = 0;
            position.store(next, std::memory_order_relaxed);
            output(values[next]);
        }
        listLock.unlock();
    }
    else if (firstTrigger < frames)
    {
        // Reached with no events, or when the lock was busy. The position needs no lock, so the
        // reset counts even if the second try fails and the first value cannot be output.
        position.store(0, std::memory_order_relaxed);
        if (listLock.tryLock())
        {
            if (!values.empty())
                output(values[0]);
            listLock.unlock();
        }
    }
}

void MIDINoteOnToValueList::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kSetMethod);
}

bool MIDINoteOnToValueList::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kSetMethod)
        return false;
    help = "Set the value list :\n[string]";
    return true;
}

void MIDINoteOnToValueList::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = oscMethodName(address);
    if (method != kSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // The text is read on the GUI thread: set there.
    const bool text = !arguments.empty() && arguments[0].kind == OSCArgument::String;
    // The posted command carries no text; handleCommand collects it from oscText.
    if (oscText.hand(text ? arguments[0].text : std::string()))
        postCommand(kSetValuesCommand, "");
}

} // namespace zentor
