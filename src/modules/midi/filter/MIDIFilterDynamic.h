#pragma once
// The dynamic note filter: of the notes being held it plays the lowest,
// highest, quietest or loudest alone on "Filtered note" and every other one
// on "Other notes". When a better note arrives, the selected note is let go
// or the mode changes, the selection moves: the note ends on one output and
// starts on the other, at the frame of the event that moved it (frame 0 for
// a mode change). Every event other than a note is dropped.
//
// The held notes (held, not selected) live in a list of fixed room taken at
// construction; a note on that finds it full still plays on "Other notes"
// but is not listed, and is counted. process never allocates: each output
// keeps room for what a whole input list makes.
//
// parameterUpdate (any thread) writes the mode and a pending flag as
// atomics; process (processing thread) owns the selection and the list and
// applies a mode change at the start of the next block.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentor
{

class MIDINoteDynamicFilter final : public Trunel
{
public:
    enum Parameters
    {
        ParameterFilterMode = 0
    };
    enum Mode
    {
        LowestNote = 0,
        HighestNote = 1,
        QuietestNote = 2,
        LoudestNote = 3
    };
    enum Outputs
    {
        OutputFiltered = 0,
        OutputOthers = 1
    };
    static constexpr size_t kHeldRoom = 2048;

    MIDINoteDynamicFilter();
    void nameChannels() override;
    // Ids -1 and 0 read the mode and ask for a mode change, even to the same
    // mode; other ids are ignored. Any thread.
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Room on each output for two events per input event (a release and a
    // note) and a mode change's two.
    void initialize() override;
    void postDSPInfoChanged() override;
    void process() override;

    // For tests, between blocks: the held notes in list order, whether a
    // note is selected and which, and the note ons that found the list full.
    const std::vector<MIDIEvent>& heldNotes() const { return held; }
    bool hasSelectedNote() const { return selectedSounding; }
    const MIDIEvent& selectedNote() const { return selected; }
    uint64_t unlistedNoteOns() const { return unlisted.load(std::memory_order_relaxed); }

private:
    // The best held note for the mode (the earliest of equals), or -1.
    int selectHeldNote(int32_t mode) const;
    void applyModeChange(int32_t mode);
    void noteOn(const MIDIEvent& event, int32_t mode);
    void noteOff(const MIDIEvent& event, int32_t mode);
    // Lists a note at the end; a full list counts it instead.
    void hold(const MIDIEvent& note);
    void removeHeld(size_t index);

    std::atomic<int32_t> mode{LowestNote};
    std::atomic<bool> modeChangePending{false};
    MIDIEvent selected;
    bool selectedSounding = false;
    std::vector<MIDIEvent> held;
    std::atomic<uint64_t> unlisted{0};
};

} // namespace zentor
