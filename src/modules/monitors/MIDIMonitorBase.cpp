/*
 * Keeps a ring of formatted event lines and publishes them as one text whenever the ring changes.
 * A block arrives through process() in the passthrough form and through tick() in the plain form,
 * and both lead to logEvents(). That calls the derived class for each line, then rebuildText()
 * joins the ring in order of age. The idle call takes the finished text and puts it into the
 * activity parameter. Switch changes reach the block work as atomic flags.
 */
#include "modules/monitors/MIDIMonitorBase.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <cstring>

namespace zentor
{

MIDIMonitorBase::MIDIMonitorBase(int argument, int32_t lines, const char* headerText,
                                 const char* activityText, bool activityEnabled, const char* error)
    : plain(argument == 1), lineCount(lines), header(headerText), errorLine(error),
      clock(*this, ClockRegistration::List::PostBlock)
{
    addMIDIInputs(1);
    if (!plain)
        addMIDIOutputs(1);
    // Ending each line at its first character is enough, since the ring is read as C strings.
    for (auto& line : this->lines)
        line[0] = '\0';
    Parameter& freeze = addToggle(ParameterFreeze, "Freeze").parameter();
    freeze.setSaved(false);
    Parameter& activity = addText(ParameterMIDIActivity, "MIDI Activity")
                              .defaultValue(activityText)
                              .control(GuiType::Textarea)
                              .parameter();
    activity.setExposed(false);
    activity.setSaved(false);
    activity.setEnabled(activityEnabled);
    Parameter& clear = addToggle(ParameterClearBuffer, "Clear Buffer").control(GuiType::Button).parameter();
    clear.setStrictBool(true);
    clear.setSaved(false);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

MIDIMonitorBase::~MIDIMonitorBase()
{
    clock.leave(*this);
    idle.leave();
}

void MIDIMonitorBase::initialize()
{
    if (plain)
        clock.join(*this);
    idle.join(*this);
}

void MIDIMonitorBase::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void MIDIMonitorBase::postDSPInfoChanged()
{
    if (plain)
        clock.afterSettingsChange(*this);
}

void MIDIMonitorBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    bool on = false;
    if (!parameter || !parameter->getValue(on))
        return;
    if (id == ParameterFreeze)
        frozen.store(on, std::memory_order_relaxed);
    else if (id == ParameterClearBuffer)
        clearRequested.store(on, std::memory_order_release);
}

ContainedGUI* MIDIMonitorBase::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("MIDIMonitorGUI", *this, window) : nullptr;
}

void MIDIMonitorBase::process()
{
    if (!plain)
        logEvents(getCurrentStamp());
}

void MIDIMonitorBase::tick(uint64_t samplePosition, bool)
{
    // The passthrough form has already logged its block in process(), so it must not log again
    // here.
    if (!plain || getProcessingMode() != ProcessingModeProcess ||
        !isChannelConnected(ChannelDirectionInput, 0))
        return;
    gatherInputs(CycleStamp(samplePosition), true);
    if (isActive())
        logEvents(samplePosition);
}

void MIDIMonitorBase::logEvents(uint64_t position)
{
    // Read once, so that a switch flipped during the block cannot split it into frozen and logged
    // events.
    const bool isFrozen = frozen.load(std::memory_order_relaxed);
    bool rebuild = false;
    // The exchange takes the request away as it reads it, so one press clears once. A press while
    // frozen is used up as well and does not clear later.
    if (clearRequested.exchange(false, std::memory_order_acquire))
    {
        if (!isFrozen)
        {
            // The ring index can stay where it is: with all lines empty, any start gives the right
            // order.
            for (auto& line : lines)
                line[0] = '\0';
            rebuild = true;
        }
        setParameterBool(getParameter(ParameterClearBuffer), false);
    }
    MIDIEventBuffer& in = getMIDIIn(0);
    for (const MIDIEvent& event : in)
    {
        if (!isFrozen)
        {
            // The new line overwrites the oldest one, and the step after it makes the next slot
            // the oldest. With 62 lines, slot 61 is followed by slot 0.
            char* newest = lines[oldest];
            formatLine(event, position, newest);
            oldest = (oldest + 1) % lineCount;
            rebuild = true;
        }
        if (!plain)
            getMIDIOut(0).push_back(event);
    }
    if (rebuild)
        rebuildText();
}

void MIDIMonitorBase::rebuildText()
{
    // The slot may hold an older text, so the whole text is written anew.
    char* out = text.back();
    size_t used = 0;
    if (header[0] != '\0')
    {
        used = std::strlen(header);
        std::memcpy(out, header, used);
        out[used++] = '\n';
    }
    out[used] = '\0';
    for (int32_t n = 0; n < lineCount; ++n)
    {
        const char* line = lines[(oldest + n) % lineCount];
        const size_t length = std::strlen(line);
        // Stopping below textSize - 1 leaves room for a newline and the terminator: a line may end
        // at 4094, the newline takes index 4094 and the zero index 4095. A line that does not fit
        // is logged and left out.
        if (used + length >= textSize - 1)
        {
            postLogLine('E', {errorLine});
            continue;
        }
        std::memcpy(out + used, line, length);
        used += length;
        // Unused slots add no newline, so a partly filled log shows no blank rows.
        if (n + 1 < lineCount && length > 0)
            out[used++] = '\n';
        out[used] = '\0';
    }
    text.publish();
}

void MIDIMonitorBase::onIdle()
{
    std::string shown;
    if (!text.take(shown))
        return;
    Parameter* activity = getParameter(ParameterMIDIActivity);
    setParameterText(activity, shown);
    fireParameterUpdate(activity, true);
}

} // namespace zentor
