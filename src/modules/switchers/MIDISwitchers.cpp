/*
 * Sends each passed MIDI event of a block to one output and closes what is still held on an output
 * when the selection leaves it. Parameter updates leave their requests and flags in atomics;
 * process takes them at the start of a block, closes the previous output at frame 0 and then walks
 * the events in order. Passed events also feed the note and pedal tracking, which tells a later
 * switch what to release. A program change inside the block is reported back by one publication at
 * the end.
 */
#include "modules/switchers/MIDISwitchers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

// Every note on every channel.
constexpr size_t kRouteRoom = 128 * 16;
constexpr size_t kWorkRoom = 1024;
// The events a block passes on to one output besides releases.
constexpr size_t kPassRoom = Trunel::kMIDIInputRoom;
// The spare byte of a program change taken from the control input.
constexpr uint8_t kControlMark = 2;

bool sameDetune(float a, float b)
{
    // NaN never equals itself, so without the second test a note whose detune is NaN would not
    // match its stored route on release.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

MIDISwitcherBase::MIDISwitcherBase(int32_t outputCount, bool sizedForm)
    : SwitcherBase(outputCount), MIDINoteMonitor(true), sized(sizedForm)
{
    addMIDIInputs(sized ? 2 : 1);
    // From here on the count is outputs, which the base has raised to at least 1, not the raw
    // argument. Ids follow from it: 0 is the choice, 1 to N the modes, then the switches, at 5, 6
    // and 7 for a sized form with N = 4 and at 17 and 18 for the fixed form.
    addMIDIOutputs(outputs);
    std::vector<std::string> choices;
    for (int32_t k = 1; k <= outputs; ++k)
        choices.push_back(sized ? translate("Output ") + std::to_string(k)
                                : translate("Output " + std::to_string(k)));
    addChoice(0, "Active Output", choices).decimals(0);
    // The fixed form looks its sixteen names up whole.
    const std::string mode = translate("Processing Mode Output");
    for (int32_t k = 1; k <= outputs; ++k)
    {
        const std::string name =
            sized ? mode + " " + std::to_string(k) : translate("Processing Mode Output " + std::to_string(k));
        addNumber(k, name).range(0, 2).step(1).decimals(0).control(GuiType::NoGui);
    }
    addToggle(closeNotesParameterId(), "Close Notes on Output Change").defaultValue(true);
    if (sized)
        addToggle(keepTrackParameterId(), "Keep Track of Notes by Output, No Automatic Closing");
    addToggle(closeSustainParameterId(), "Close Sustain Pedal on Output Change");
    routes.reserve(kRouteRoom);
    work.reserve(kWorkRoom);
}

void MIDISwitcherBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        // Releases on a switch must not outgrow an output on the processing thread.
        for (int32_t k = 0; k < outputs; ++k)
            getMIDIOut(k).reserve(kPassRoom + MIDINoteMonitor::kReleaseRoom);
    }
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
    {
        requestSelection(activeOutput());
        closeNotes.store(getParameterSwitch(closeNotesParameterId()), std::memory_order_release);
        if (sized)
            keepTrack.store(getParameterSwitch(keepTrackParameterId()), std::memory_order_release);
        closeSustain.store(getParameterSwitch(closeSustainParameterId()), std::memory_order_release);
    }
    else if (id >= 1 && id <= outputs)
        takeModeButton(id, parameter);
    else if (id == closeNotesParameterId())
    {
        const bool on = getParameterSwitch(id);
        closeNotes.store(on, std::memory_order_release);
        // Closing ends a note at the switch, while keeping track leaves it to end on its own
        // output, so turning one on turns the other off.
        if (sized && on && keepTrack.load(std::memory_order_acquire))
        {
            Parameter* keep = getParameter(keepTrackParameterId());
            setParameterBool(keep, false);
            fireParameterUpdate(keep, true);
        }
    }
    else if (sized && id == keepTrackParameterId())
    {
        const bool on = getParameterSwitch(id);
        keepTrack.store(on, std::memory_order_release);
        if (on && closeNotes.load(std::memory_order_acquire))
        {
            Parameter* close = getParameter(closeNotesParameterId());
            setParameterBool(close, false);
            fireParameterUpdate(close, true);
        }
        // The route list belongs to process, so it is cleared there on request. Entries left
        // behind would go stale, as routeOf removes none while the flag is off, and could
        // misdirect a release once tracking is on again.
        if (!on)
            forgetRoutesRequested.store(true, std::memory_order_release);
    }
    else if (id == closeSustainParameterId())
    {
        const bool on = getParameterSwitch(id);
        closeSustain.store(on, std::memory_order_release);
        if (!on)
            forgetPedalsRequested.store(true, std::memory_order_release);
    }
}

void MIDISwitcherBase::releasePedals(MIDIEventBuffer& out, int32_t frame)
{
    // Bit c of the mask stands for channel c: 0x0005 sends a pedal-up on channels 0 and 2. The
    // mask is cleared afterwards so that the next switch does not send them again.
    for (int channel = 0; channel < 16; ++channel)
        if (heldPedals & (1u << channel))
            out.push_back(makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | channel), 64, 0, frame));
    heldPedals = 0;
}

void MIDISwitcherBase::trackPedal(const MIDIEvent& event)
{
    if (statusKind(event) != MIDIStatus::ControlChange || (event.data1 & 0x7F) != 64 ||
        !closeSustain.load(std::memory_order_relaxed))
        return;
    const uint16_t bit = uint16_t(1u << (event.status & 0x0F));
    heldPedals = (event.data2 & 0x7F) >= 64 ? uint16_t(heldPedals | bit) : uint16_t(heldPedals & ~bit);
}

void MIDISwitcherBase::programChange(const MIDIEvent& change, bool copyFields)
{
    // Bound to the output being left, so the closing messages below have to be written before
    // selected moves on.
    MIDIEventBuffer& out = getMIDIOut(selected);
    const uint8_t channel = uint8_t(change.status & 0x0F);
    if (closeNotes.load(std::memory_order_relaxed))
    {
        for (uint8_t controller : {uint8_t(123), uint8_t(120)})
        {
            MIDIEvent message = copyFields ? change : makeMIDIEvent(0, 0, 0, change.frame);
            message.status = uint8_t(MIDIStatus::ControlChange | channel);
            message.data1 = controller;
            message.data2 = 0;
            message.frame = change.frame;
            out.push_back(message);
        }
        releaseAll(out, change.frame);
    }
    if (closeSustain.load(std::memory_order_relaxed))
        releasePedals(out, change.frame);
    // The remainder keeps the index in range: program 18 with 16 outputs selects index 2.
    selected = int32_t(change.data1) % outputs;
    publishedSelection.store(selected, std::memory_order_relaxed);
    programChanged = true;
}

// With keep track on, a note-on stores its output and the release that matches in channel, note
// and detune takes it back out. A note started on output 1 and released after a switch to output 2
// thus ends on output 1. Other events go to the selected output.
int32_t MIDISwitcherBase::routeOf(const MIDIEvent& event)
{
    if (!sized || !keepTrack.load(std::memory_order_relaxed))
        return selected;
    RoutedNote key;
    key.channel = uint8_t(event.status & 0x0F);
    key.note = uint8_t(event.data1 & 0x7F);
    key.detune = event.detune;
    auto found = std::find_if(routes.begin(), routes.end(),
                              [&key](const RoutedNote& r) {
                                  return r.channel == key.channel && r.note == key.note &&
                                         sameDetune(r.detune, key.detune);
                              });
    if (isSoundingNoteOn(event))
    {
        // When the list is full the note is not stored, which avoids an allocation while
        // processing; its release then goes to the selected output.
        if (found == routes.end() && routes.size() < kRouteRoom)
        {
            key.output = selected;
            routes.push_back(key);
        }
        return selected;
    }
    if (isNoteRelease(event) && found != routes.end())
    {
        const int32_t output = found->output;
        routes.erase(found);
        return output;
    }
    return selected;
}

void MIDISwitcherBase::mergeInputs()
{
    // Both lists are in frame order (the model sorts inputs stably): a merge
    // that takes the data event first at equal frames keeps the sort stable.
    work.clear();
    const MIDIEventBuffer& data = getMIDIIn(0);
    const MIDIEventBuffer& control = getMIDIIn(1);
    size_t c = 0;
    auto nextControl = [&]()
    {
        while (c < control.size() && statusKind(control[c]) != MIDIStatus::ProgramChange)
            ++c;
    };
    nextControl();
    for (const MIDIEvent& event : data)
    {
        // Strictly less, so with a data event and a program change both at frame 10 the data event
        // goes in first and is still routed by the old selection.
        while (c < control.size() && control[c].frame < event.frame)
        {
            work.push_back(control[c]);
            work.back().reserved = kControlMark;
            ++c;
            nextControl();
        }
        work.push_back(event);
    }
    // Changes after the last data event, or in a block without data, still have to switch and
    // close at their own frame.
    for (; c < control.size(); ++c, nextControl())
        if (c < control.size())
        {
            work.push_back(control[c]);
            work.back().reserved = kControlMark;
        }
}

void MIDISwitcherBase::process()
{
    if (forgetPedalsRequested.exchange(false, std::memory_order_acquire))
        heldPedals = 0;
    if (forgetRoutesRequested.exchange(false, std::memory_order_acquire))
        routes.clear();
    // -1 means that nothing was requested. Several requests since the last block collapse into the
    // latest, so outputs chosen in between are skipped.
    const int32_t requested = requestedSelection.exchange(-1, std::memory_order_acquire);
    if (requested >= 0)
    {
        selected = requested;
        publishedSelection.store(selected, std::memory_order_relaxed);
    }
    if (previous != selected)
    {
        MIDIEventBuffer& old = getMIDIOut(previous);
        if (closeNotes.load(std::memory_order_relaxed))
            releaseAll(old, 0);
        if (closeSustain.load(std::memory_order_relaxed))
            releasePedals(old, 0);
    }

    const uint32_t frames = getDSPInfo()->blockSize;
    const CycleStamp stamp = getCurrentStamp();
    // A stamp beyond the expected next one means cycles were skipped: with 64 frames and a last
    // stamp of 1000, 1064 follows directly, while 1128 shows a gap and has the selection published
    // again.
    if (ranBefore && lastStamp + frames < stamp)
        requestPublication();
    ranBefore = true;
    lastStamp = stamp;

    programChanged = false;
    if (!sized)
    {
        for (const MIDIEvent& event : getMIDIIn(0))
        {
            if (statusKind(event) == MIDIStatus::ProgramChange)
            {
                programChange(event, true);
                continue;
            }
            trackPedal(event);
            getMIDIOut(selected).push_back(event);
            trackEvent(event);
        }
    }
    else
    {
        mergeInputs();
        for (const MIDIEvent& event : work)
        {
            // After the merge the kind alone does not tell the two inputs apart; the mark set on
            // control events does.
            if (statusKind(event) == MIDIStatus::ProgramChange && event.reserved == kControlMark)
            {
                programChange(event, false);
                continue;
            }
            const int32_t target = routeOf(event);
            trackPedal(event);
            getMIDIOut(target).push_back(event);
            trackEvent(event);
        }
    }
    if (programChanged)
        requestPublication();
    // A program change has already closed the output it left, at its own frame. Catching up here
    // keeps the next block from closing it a second time at frame 0.
    previous = selected;
}

MIDISwitcher::MIDISwitcher() : MIDISwitcherBase(16, false)
{
    setTypeName("MIDI Switcher");
    setName("MIDI Switcher");
}

MIDISwitcher2::MIDISwitcher2(unsigned outputCount) : MIDISwitcherBase(int32_t(outputCount), true)
{
    setTypeName("MIDI Switcher 2 ports");
    setName("MIDI Switcher 2 ports");
}

void MIDISwitcher2::nameChannels()
{
    nameInput(0, "MIDI to send to output");
    nameInput(1, "MIDI to control switcher");
}

} // namespace zentor
