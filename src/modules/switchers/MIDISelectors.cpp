/*
 * Routes MIDI by an audio signal that is read at each event's frame, with routes numbered from 1
 * and 0 meaning none. For each block, findChanges first reduces the signal to a list of route
 * changes; routeEvents then walks events and changes together, releasing the notes of a route left
 * before it passes on later events. Each route has a note monitor that is told of every event
 * passed, which is how a release knows what is still held. The input selector makes one such walk
 * per input, the output selector a single one.
 */
#include "modules/switchers/MIDISelectors.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "modules/switchers/Selection.h"

#include <cstdio>

namespace zentor
{

namespace
{

// Room for the runs and events of a full input list, so splitting does not
// allocate.
constexpr size_t kSliceRoom = 2 * Trunel::kMIDIInputRoom + 1;

void keepInputRoomOnOutputs(Trunel& module)
{
    // Reserved outside process, with extra room for note releases, so that writing the outputs
    // there need not grow the buffers.
    for (int32_t k = 0; k < module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++k)
        module.getMIDIOut(k).reserve(Trunel::kMIDIInputRoom + MIDINoteMonitor::kReleaseRoom);
}

int32_t routeOf(float value, uint32_t count)
{
    const Selection s = readSelection(double(value));
    // A selection outside the valid range becomes route 0, so leaving the range counts as a change
    // and releases the notes held.
    return selects(s.index, count) ? s.index : 0;
}

// Releases the notes of the routes left up to and at the frame, from the
// next change on; returns the index of the first change after the frame.
template <typename Release>
size_t releaseChangesUpTo(const std::vector<RouteChange>& changes, size_t next, uint32_t frame,
                          const Release& release)
{
    // Changes away from route 0 are stepped over, as no notes belong to it. The returned index
    // lets the next call carry on, so each change is handled once per walk.
    for (; next < changes.size() && changes[next].frame <= frame; ++next)
        if (changes[next].from > 0)
            release(changes[next]);
    return next;
}

// The selection at an event's frame; the splitter stands an event beyond the
// block at its end, which reads the last frame.
float selectionAt(const float* selection, const MIDIEvent& event, uint32_t frames)
{
    const uint32_t frame = uint32_t(event.frame) < frames ? uint32_t(event.frame) : frames - 1;
    return selection[frame];
}

std::string selectionName(const char* pattern, uint32_t count)
{
    char name[64];
    std::snprintf(name, sizeof(name), pattern, count);
    return name;
}

} // namespace

SelectorRoutes::SelectorRoutes(uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        notes.push_back(std::make_unique<MIDINoteMonitor>(true));
}

void SelectorRoutes::prepare(uint32_t blockSize)
{
    // A frame yields at most one change, so this room covers a whole block without allocating on
    // the processing thread.
    found.reserve(blockSize + 1);
}

void SelectorRoutes::findChanges(const float* selection, uint32_t frames, uint32_t count)
{
    found.clear();
    // The capacity test stops the scan instead of letting the list grow. current then stands at
    // the last change recorded, and the next block compares against that.
    for (uint32_t frame = 0; frame < frames && found.size() < found.capacity(); ++frame)
    {
        const int32_t route = routeOf(selection[frame], count);
        if (route == current)
            continue;
        // The entry holds the route left, not the one entered. With current at 1, the routes 1 1 2
        // 2 0 give {2, 1} and {4, 2}, and current ends at 0. It carries over between blocks, so a
        // change at frame 0 is found too.
        found.push_back({frame, current});
        current = route;
    }
}

MIDISelectorBase::MIDISelectorBase(unsigned selectorCount)
    : count(selectorCount > 0 ? selectorCount : 1), routes(count)
{
    slices.reserve(kSliceRoom);
}

void MIDISelectorBase::initialize()
{
    Trunel::initialize();
    keepInputRoomOnOutputs(*this);
    if (const DSPInfo* dsp = getDSPInfo())
        routes.prepare(dsp->blockSize);
}

void MIDISelectorBase::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    keepInputRoomOnOutputs(*this);
    if (const DSPInfo* dsp = getDSPInfo())
        routes.prepare(dsp->blockSize);
}

template <typename Release, typename Pass>
void MIDISelectorBase::routeEvents(const MIDIEventBuffer& in, const float* selection, uint32_t frames,
                                   const Release& release, const Pass& pass)
{
    const std::vector<RouteChange>& changes = routes.changes();
    size_t next = 0;
    if (!in.empty())
    {
        in.splitIntoSegments(slices, frames, 1, midiSliceUnlimitedRun);
        for (const MIDISlice& slice : slices)
        {
            if (!slice.hasEvent)
                continue;
            // Clamped the same way as in selectionAt, so the releases and the selection refer to
            // the same frame.
            const uint32_t frame =
                uint32_t(slice.event.frame) < frames ? uint32_t(slice.event.frame) : frames - 1;
            // Releases come before the event, so a change at the event's own frame first ends the
            // old route's notes.
            next = releaseChangesUpTo(changes, next, frame, release);
            const Selection s = readSelection(double(selectionAt(selection, slice.event, frames)));
            if (selects(s.index, count))
                pass(slice.event, s.index);
        }
    }
    // Takes the changes after the last event, or all of them when there was no input; without
    // this, notes would hang when the selection moves while no MIDI arrives.
    releaseChangesUpTo(changes, next, frames, release);
}

MIDIInputSelector::MIDIInputSelector(unsigned selectorCount) : MIDISelectorBase(selectorCount)
{
    setTypeName("MIDI Input Selector");
    setName("MIDI Input Selector");
    addAudioInputs(1);
    addMIDIInputs(int32_t(count));
    addMIDIOutputs(1);
}

void MIDIInputSelector::nameChannels()
{
    setChannelName(ChannelDirectionInput, 0, selectionName("Input to use [1, %u]", count));
    const std::string input = translate("Input ");
    // Channel 0 is the audio selection, so MIDI input k has channel number k here, while getMIDIIn
    // counts from 0.
    for (uint32_t k = 1; k <= count; ++k)
        setChannelName(ChannelDirectionInput, int32_t(k), input + std::to_string(k));
}

void MIDIInputSelector::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* selection = getSampleIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    // Called once, ahead of the loop: it advances the current route, so a second call on the same
    // block would find no changes.
    routes.findChanges(selection, frames, count);
    bool released = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t route = int32_t(i) + 1;
        MIDINoteMonitor& notes = routes.notesOf(route);
        const auto release = [&](const RouteChange& change)
        {
            // Every input walks the same list of changes and acts only on those that leave its own
            // route. With no notes held, released stays false and the sort below is skipped.
            if (change.from != route || notes.empty())
                return;
            notes.releaseAll(out, int(change.frame));
            released = true;
        };
        routeEvents(getMIDIIn(int32_t(i)), selection, frames, release,
                    [&](const MIDIEvent& event, int32_t selected)
                    {
                        if (selected != route)
                            return;
                        out.push_back(event);
                        notes.trackEvent(event);
                    });
    }
    // The releases of a route left go where their frames put them among the
    // next route's events (an insertion sort: stable, and no allocation).
    if (released)
        for (size_t k = 1; k < out.size(); ++k)
        {
            const MIDIEvent moved = out[k];
            size_t at = k;
            // If route 2 gives way to route 1 at frame 64, input 1 may write an event at 100
            // before input 2 adds one at 10 and its release at 64. The order 100, 10, 64 becomes
            // 10, 64, 100.
            for (; at > 0 && out[at - 1].frame > moved.frame; --at)
                out[at] = out[at - 1];
            out[at] = moved;
        }
}

MIDIOutputSelector::MIDIOutputSelector(unsigned selectorCount) : MIDISelectorBase(selectorCount)
{
    setTypeName("MIDI Output Selector");
    setName("MIDIOutput Selector");
    addAudioInputs(1);
    addMIDIInputs(1);
    addMIDIOutputs(int32_t(count));
}

void MIDIOutputSelector::nameChannels()
{
    setChannelName(ChannelDirectionInput, 0, selectionName("Output to use [1, %u]", count));
}

void MIDIOutputSelector::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* selection = getSampleIn(0);
    routes.findChanges(selection, frames, count);
    // Here the output varies instead of the input: releases go to the output being left and events
    // to the one selected, both one below their route number. change.from is at least 1, because
    // releaseChangesUpTo passes over route 0.
    routeEvents(
        getMIDIIn(0), selection, frames,
        [&](const RouteChange& change)
        { routes.notesOf(change.from).releaseAll(getMIDIOut(change.from - 1), int(change.frame)); },
        [&](const MIDIEvent& event, int32_t selected)
        {
            getMIDIOut(selected - 1).push_back(event);
            // Tracked under the route that received the event, so that a later change releases the
            // note on the same output.
            routes.notesOf(selected).trackEvent(event);
        });
}

} // namespace zentor
