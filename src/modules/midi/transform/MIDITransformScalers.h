#pragma once
// The value scalers and the note shuffler: one data byte mapped into the
// range between a lowest and a highest parameter (either order gives the
// same mapping), every other message passed unchanged and in place.
//
//   MIDICCValueScaler   controller values, linearly, in single precision.
//   MIDIVelocityScaler  note-on velocities, linearly, then times "Master
//                       Attenuation"; a note-on scaled to 0 is swallowed
//                       with its note-off (same channel, note and detune).
//   MIDINoteShuffler    each note-on to a random note of the range; its
//                       note-off to the same note. The choices are kept per
//                       channel and note, so the notes of one number on
//                       several channels each end. A note-on of a note still
//                       held first ends the note chosen before; a note-off
//                       of a note never shuffled passes unchanged.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// publishes the range as one atomic word (so a block never sees half a
// change) and the attenuation as another; process reads them once per
// block. The dropped-note set and the shuffler's table belong to process.

#include "modules/midi/InputRoomTrunel.h"
#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/transform/MIDITransformNoteTable.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

// Lowest (id 0) and highest (id 1), each read as a whole number in 0..127.
class MIDIRangeScalerBase : public InputRoomTrunel
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override;

protected:
    MIDIRangeScalerBase();

    struct Range
    {
        int32_t base = 0;
        int32_t span = 127;
    };
    // The smaller bound and the distance between the two.
    Range range() const;

private:
    // lowest | highest << 8.
    std::atomic<uint32_t> bounds{127u << 8};
};

class MIDICCValueScaler : public MIDIRangeScalerBase
{
public:
    MIDICCValueScaler();
    // Processing thread.
    void process() override;
};

class MIDIVelocityScaler : public MIDIRangeScalerBase
{
public:
    MIDIVelocityScaler();
    // Processing thread.
    void process() override;

    uint64_t untrackedNotes() const { return dropped.untrackedCount(); }
    size_t droppedNotes() const { return dropped.size(); }

private:
    std::atomic<double> attenuation{1.0};
    MIDITransformNoteTable dropped;
};

class MIDINoteShuffler : public MIDIRangeScalerBase
{
public:
    MIDINoteShuffler();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

    // The note last chosen for an incoming note of a channel; 255 before its
    // first note-on.
    uint8_t chosenNote(int channel, int note) const { return chosen[channel & 0x0F][note & 0x7F]; }

private:
    static constexpr uint8_t kNone = 255;
    uint8_t chosen[16][128];
    // The chosen note still sounds.
    bool held[16][128] = {};
};

} // namespace zentor
