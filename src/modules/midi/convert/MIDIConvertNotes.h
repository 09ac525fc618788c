#pragma once
// Between notes and frequency signals on the equal-tempered scale (A4 =
// 440 Hz = note 69), the deviation from the note carried in cents in the
// event's detune, so that a creator feeding an extractor gives back the
// frequency it was fed.
//
// TrunelMIDINoteCreator plays one note at a time from a frequency, an
// amplitude and a gate (exactly 1 starts, exactly 0 ends), with a retrigger
// input; MIDINoteCreator2 makes a note-on or note-off whenever one of two
// triggers is exactly 1; MIDINoteExtractor2 holds the frequency and
// amplitude of the last note message with one-frame pulses on note-on and
// note-off.
//
// Threads: process runs on the processing thread and owns the note state;
// parameterUpdate (any thread) writes the microtonal switch, an atomic word.

#include "model/midi/MIDISlice.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

// What both note creators share: the frequency and amplitude inputs beside
// two inputs of their own, the microtonal switch (parameter 0) and the
// output's room.
class MIDINoteCreatorBase : public Trunel
{
public:
    enum Inputs
    {
        InputFrequency = 0,
        InputAmplitude = 1,
        // The gate creator's.
        InputGate = 2,
        InputTrigger = 3,
        // The trigger creator's.
        InputNoteOn = 2,
        InputNoteOff = 3
    };

    void initialize() override;
    void postDSPInfoChanged() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;

protected:
    // The output keeps room for perFrame messages a frame and `extra` more.
    MIDINoteCreatorBase(const char* name, const char* thirdInput, const char* fourthInput, uint32_t perFrame,
                        uint32_t extra);

    std::atomic<bool> microtonal{false};

private:
    void reserveOutput();

    const char* const inputNames[2];
    const uint32_t perFrame;
    const uint32_t extra;
};

class TrunelMIDINoteCreator : public MIDINoteCreatorBase
{
public:
    TrunelMIDINoteCreator();
    // Processing thread.
    void process() override;

    bool isSounding() const { return sounding != 0; }
    int currentNoteNumber() const { return currentNote; }

private:
    // A note-on from f and a when f has a note; false otherwise.
    bool startNote(float frequency, float amplitude, int32_t offset, int32_t frames);

    int32_t sounding = 0;
    uint8_t currentNote = 255;
    float currentCents = 0.0f;
};

class MIDINoteCreator2 : public MIDINoteCreatorBase
{
public:
    MIDINoteCreator2();
    // Processing thread.
    void process() override;
};

class MIDINoteExtractor2 : public Trunel
{
public:
    enum Outputs
    {
        OutputFrequency = 0,
        OutputAmplitude = 1,
        OutputNoteOn = 2,
        OutputNoteOff = 3
    };

    MIDINoteExtractor2();
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    MIDISliceList slices;
    float heldFrequency = 0.0f;
    float heldAmplitude = 0.0f;
    float noteOnPulse = 0.0f;
    float noteOffPulse = 0.0f;
};

} // namespace zentor
