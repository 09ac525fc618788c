#pragma once
// The MIDI selectors, whose choice comes from an audio input of their own
// (value v at an event's frame, counting from 1):
//
//   MIDIInputSelector   passes the events of MIDI input k to its output;
//                       input 1's passing events first, then input 2's (a
//                       block with releases in frame order).
//   MIDIOutputSelector  sends each event of its input to MIDI output k.
//
// An event whose v selects nothing is dropped. Each route (an input of the
// input selector, an output of the output selector) keeps the notes it let
// through (a MIDINoteMonitor, one set per channel); where v leaves the route,
// at that frame, a release goes out for each of them (on the one output, or
// on the output left), so no note hangs on a switch, even one between events.
// Each input's events are walked through the segment splitter, so a list that
// goes back in time is logged and routed up to the fault only.
//
// Threads: everything belongs to process; the trackers and the switch list
// are sized on the GUI thread (construction, initialize, postDSPInfoChanged).

#include "model/midi/MIDINoteMonitor.h"
#include "model/midi/MIDISlice.h"
#include "model/module/Trunel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

// Where the selection moves from one route to another within a block.
struct RouteChange
{
    uint32_t frame = 0;
    // The route left (1..N), or 0 when it selected nothing.
    int32_t from = 0;
};

// The routes of a selector and the notes each let through. Processing thread,
// but for the constructor and prepare.
class SelectorRoutes
{
public:
    explicit SelectorRoutes(uint32_t count);
    // Room for the changes of a block of the size. GUI thread.
    void prepare(uint32_t blockSize);
    // The changes of this block from the selection signal, counted from the
    // last block's route.
    void findChanges(const float* selection, uint32_t frames, uint32_t count);
    const std::vector<RouteChange>& changes() const { return found; }
    MIDINoteMonitor& notesOf(int32_t route) { return *notes[size_t(route - 1)]; }

private:
    std::vector<std::unique_ptr<MIDINoteMonitor>> notes;
    std::vector<RouteChange> found;
    int32_t current = 0;
};

// What both selectors share: the routes, the slice list and room on each
// output for a whole input list.
class MIDISelectorBase : public Trunel
{
public:
    void initialize() override;
    void postDSPInfoChanged() override;

protected:
    explicit MIDISelectorBase(unsigned count);
    // Processing thread: the port's events in order against the selection of
    // this block (routes.findChanges first). Before each event the releases
    // of the changes up to its frame, then pass(event, route) when the
    // selection at its frame picks a route; at the end the remaining releases.
    template <typename Release, typename Pass>
    void routeEvents(const MIDIEventBuffer& in, const float* selection, uint32_t frames,
                     const Release& release, const Pass& pass);

    const uint32_t count;
    MIDISliceList slices;
    SelectorRoutes routes;
};

class MIDIInputSelector final : public MIDISelectorBase
{
public:
    explicit MIDIInputSelector(unsigned count = 8);
    void nameChannels() override;
    // Processing thread.
    void process() override;
};

class MIDIOutputSelector final : public MIDISelectorBase
{
public:
    explicit MIDIOutputSelector(unsigned count = 8);
    void nameChannels() override;
    // Processing thread.
    void process() override;
};

} // namespace zentor
