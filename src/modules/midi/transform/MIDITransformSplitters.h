#pragma once
// The splitters: one MIDI stream fanned out over several MIDI outputs.
//
//   MIDICCSplitter    each control change to the output of its controller
//                     number (128 outputs); everything else dropped.
//   MIDINoteSplitter  each note message to the output of its note number
//                     (128 outputs); everything else dropped.
//   MIDISplitter      16 outputs, by "Split By": by channel; by program
//                     change (programs 0 to 15 pick the output that gets
//                     what follows, optionally ending the notes and pedals
//                     of the output left); or by note, each sounding note
//                     an output of its own, re-channelled to its number.
//
// Threads (MIDISplitter). parameterUpdate runs on the thread that set the
// parameter and hands over the mode and switches as atomic words, and the
// forgetting of tracked notes or pedals as requests the next process
// carries out first; start only requests the closing of busy voices, which
// the next process sends at frame 0 before it handles its input. The
// tracker, the pedals, the current output and the voices belong to process,
// which takes no lock.

#include "model/midi/MIDINoteMonitor.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDICCSplitter : public Trunel
{
public:
    MIDICCSplitter();
    void nameChannels() override;
    // Processing thread.
    void process() override;
};

class MIDINoteSplitter : public Trunel
{
public:
    MIDINoteSplitter();
    void nameChannels() override;
    // Processing thread.
    void process() override;
};

class MIDISplitter : public Trunel, public MIDINoteMonitor
{
public:
    enum Parameters
    {
        ParameterSplitBy = 0,
        ParameterCloseNotes = 1,
        ParameterCloseSustain = 2
    };
    enum Mode
    {
        ModeChannel = 0,
        ModeProgramChange = 1,
        ModeNote = 2
    };

    MIDISplitter();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    // Processing stops and starts again: the voices still busy are closed
    // by the next block.
    void start() override;
    // Processing thread.
    void process() override;

    int32_t getMode() const { return mode.load(std::memory_order_relaxed); }

private:
    static constexpr int8_t kFree = -1;

    void takeRequests();
    void byProgramChange(const MIDIEvent& event);
    void byNote(const MIDIEvent& event);

    std::atomic<int32_t> mode{ModeChannel};
    std::atomic<bool> closeNotes{true};
    std::atomic<bool> closeSustain{false};
    std::atomic<bool> forgetNotesRequested{false};
    std::atomic<bool> forgetPedalsRequested{false};
    std::atomic<bool> restartRequested{false};

    // Processing thread.
    int32_t currentOutput = 0;
    uint16_t sustainChannels = 0;
    // The note each output plays (kFree: the voice is free), and the
    // output each note plays on.
    int8_t outputNote[16];
    int8_t noteOutput[128];
};

} // namespace zentor
