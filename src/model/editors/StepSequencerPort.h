#pragma once
// What the step sequencer's editor asks of its module beyond its
// parameters: the note cells, the channels' sequences, play and stop, the
// play position, the sequence files and the play list. GUI thread unless a
// line says more.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zentor
{

class StepSequencerPort
{
public:
    static constexpr int32_t kEditableSequences = 64;
    static constexpr int32_t kNoSequence = 64;
    static constexpr int32_t kSteps = 32;
    static constexpr int32_t kNotes = 128;
    static constexpr int32_t kChannels = 16;

    virtual ~StepSequencerPort() = default;

    // A cell: 0 empty, 1..127 a note starting with that velocity, -1 a held
    // step, -2 the last held step. Out of range: 0, and nothing written.
    virtual int32_t getCell(int32_t sequence, int32_t step, int32_t note) const = 0;
    virtual void setCell(int32_t sequence, int32_t step, int32_t note, int32_t value) = 0;
    virtual int32_t getChannelSequence(int32_t channel) const = 0;
    virtual void setChannelSequence(int32_t channel, int32_t sequence) = 0;
    virtual void togglePlay() = 0;
    virtual bool isPlaying() const = 0;
    // Quarter notes since the pattern's start, at the last block. Any thread.
    virtual double getPlayPosition() const = 0;
    virtual void manualLoad(const std::string& path) = 0;
    virtual void manualSave(const std::string& path) = 0;

    // The play list: events 0-based here, first and last event 1-based.
    virtual size_t playListSize() = 0;
    // 1 to the largest length; others are refused (false).
    virtual bool setPlayListLength(size_t length) = 0;
    virtual size_t maxPlayListLength() const = 0;
    // -1 for an event that does not exist.
    virtual int32_t playListSequence(size_t event, int32_t channel) = 0;
    virtual double playListTempo(size_t event) = 0;
    virtual int32_t playListSteps(size_t event) = 0;
    // False, nothing stored, for an event that does not exist or a value
    // outside 0..64, above 0 to 999.99, 1..32.
    virtual bool setPlayListSequence(size_t event, int32_t channel, int32_t sequence) = 0;
    virtual bool setPlayListTempo(size_t event, double tempo) = 0;
    virtual bool setPlayListSteps(size_t event, int32_t steps) = 0;
    virtual uint32_t getPlayListStartEvent() const = 0;
    virtual uint32_t getPlayListEndEvent() const = 0;
    virtual bool setPlayListStartEvent(uint32_t n) = 0;
    virtual bool setPlayListEndEvent(uint32_t n) = 0;
    // 0-based. Any thread.
    virtual uint32_t getCurrentPlayListEntry() const = 0;
    virtual float getDefaultBPM() const = 0;
    virtual int32_t getDefaultNumSteps() const = 0;
    virtual bool setDefaultBPM(float bpm) = 0;
    virtual bool setDefaultNumSteps(int32_t steps) = 0;
    virtual void resetPlayList() = 0;
};

} // namespace zentor
