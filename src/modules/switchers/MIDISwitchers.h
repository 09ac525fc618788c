#pragma once
// The MIDI switchers: the events of one input go to exactly one of N MIDI
// outputs, chosen by "Active Output", by writing 0 into an output's
// "Processing Mode Output k", or by a program change (program modulo N).
// Held notes and pedals can be closed on the output that is left: the
// switcher tracks the sounding notes (its MIDINoteMonitor part, one set per
// channel, fed every passed event) and the held sustain pedals.
//
//   MIDISwitcher   one input, 16 outputs; program changes on the input switch
//                  and are not passed on.
//   MIDISwitcher2  N outputs, a data input whose events pass and a control
//                  input whose program changes switch, merged by frame (data
//                  first at equal frames); "Keep Track of Notes by Output, No
//                  Automatic Closing" sends each note-off after its note-on.
//
// A switch by a parameter takes effect at the next block, its releases at
// frame 0 of the old output; a program change's at its own frame, after
// "all notes off" and "all sound off" on its channel.
//
// Threads. parameterUpdate (any thread) publishes at once and hands the
// selection, the flags and the forgetting of pedals and routes to process
// as atomic words and requests; the tracked state is process's. A switch
// made by process, or a catch-up after skipped cycles, is published on the
// GUI thread through a posted module command.

#include "model/midi/MIDINoteMonitor.h"
#include "modules/switchers/SwitcherBase.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class MIDISwitcherBase : public SwitcherBase, public MIDINoteMonitor
{
public:
    int32_t closeNotesParameterId() const { return outputs + 1; }
    // MIDISwitcher: the pedal switch follows the notes switch; MIDISwitcher2
    // has keep track between them.
    int32_t keepTrackParameterId() const { return sized ? outputs + 2 : -1; }
    int32_t closeSustainParameterId() const { return sized ? outputs + 3 : outputs + 2; }

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

protected:
    MIDISwitcherBase(int32_t outputs, bool sized);

    const bool sized;

private:
    // A note-on routed while keep track was on, with the output it went to.
    struct RoutedNote
    {
        uint8_t channel = 0;
        uint8_t note = 0;
        float detune = 0.0f;
        int32_t output = 0;
    };

    void releasePedals(MIDIEventBuffer& out, int32_t frame);
    void trackPedal(const MIDIEvent& event);
    // A program change at its frame: what closes the old output, then the switch.
    void programChange(const MIDIEvent& change, bool copyFields);
    // The output a passed event goes to, keeping the routes of notes.
    int32_t routeOf(const MIDIEvent& event);
    void mergeInputs();

    std::atomic<bool> closeNotes{true};
    std::atomic<bool> closeSustain{false};
    std::atomic<bool> keepTrack{false};
    std::atomic<bool> forgetPedalsRequested{false};
    std::atomic<bool> forgetRoutesRequested{false};
    // Processing thread.
    int32_t selected = 0;
    int32_t previous = 0;
    bool ranBefore = false;
    CycleStamp lastStamp = 0;
    uint16_t heldPedals = 0;
    bool programChanged = false;
    std::vector<RoutedNote> routes;
    MIDIEventBuffer work;
};

class MIDISwitcher final : public MIDISwitcherBase
{
public:
    MIDISwitcher();
};

class MIDISwitcher2 final : public MIDISwitcherBase
{
public:
    explicit MIDISwitcher2(unsigned outputs = 16);
    void nameChannels() override;
};

} // namespace zentor
