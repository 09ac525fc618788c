#pragma once
// The transposers: offsets added to the data bytes of one kind of message,
// every other message passed unchanged and in place.
//
//   MIDITranspose, BasicMIDINoteTranspose   note number, detune and velocity
//       of note messages. Every note-on let through is remembered by its
//       channel, note and detune with the note and detune it left as, so its
//       note-off ends exactly that note however the amounts changed
//       meanwhile; a note-on that could not be sent is remembered too, and
//       its note-off swallowed.
//   MIDICCTransposer, MIDIAftertouchTransposer, MIDIPCTransposer and their
//       building blocks: controller or note number and value, or program;
//       a byte pushed out of 0..127 wraps by 128 or drops the message.
//
// The full forms take their amounts from parameters; the building blocks
// from audio inputs read at each event's frame (the nearest frame of the
// block for an offset outside it), and have only the wrap switches.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the amounts and switches as atomic words; process reads them once
// per block. The note tables belong to process; their room is taken at
// construction, so a note beyond it passes untracked (and is counted).

#include "modules/midi/InputRoomTrunel.h"
#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/transform/MIDITransformNoteTable.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDINoteTransposerBase : public InputRoomTrunel
{
public:
    // Processing thread.
    void process() override;

    // Note-ons not remembered because a table was full. Any thread.
    uint64_t untrackedNotes() const { return sounding.untrackedCount() + dropped.untrackedCount(); }
    size_t soundingNotes() const { return sounding.size(); }
    size_t droppedNotes() const { return dropped.size(); }

protected:
    explicit MIDINoteTransposerBase(bool fromSignals);

    struct Amounts
    {
        int32_t note = 0;
        float detune = 0.0f;
        int32_t velocity = 0;
    };

    std::atomic<int32_t> noteOffset{0};
    std::atomic<double> detuneOffset{0.0};
    std::atomic<int32_t> velocityOffset{0};
    std::atomic<bool> noteWrap{true};
    std::atomic<bool> velocityWrap{false};

private:
    const bool fromSignals;
    MIDITransformNoteTable sounding;
    MIDITransformNoteTable dropped;
};

// "com.zentor.MIDITranspose": the amounts are parameters.
class MIDITranspose : public MIDINoteTransposerBase
{
public:
    enum Parameters
    {
        ParameterNoteTranspose = 0,
        ParameterNoteDetune = 1,
        ParameterNoteWrap = 2,
        ParameterVelocityTranspose = 3,
        ParameterVelocityWrap = 4
    };

    MIDITranspose();
};

// "com.zentor.BasicMIDINoteTranspose": the amounts are audio inputs 1 to 3.
class BasicMIDINoteTranspose : public MIDINoteTransposerBase
{
public:
    enum Parameters
    {
        ParameterNoteWrap = 0,
        ParameterVelocityWrap = 1
    };

    BasicMIDINoteTranspose();
    void nameChannels() override;
};

// One kind of channel message (status kind 0xB0, 0xA0 or 0xC0): data 1 and,
// for two-byte kinds, data 2 shifted; a program change keeps its data 2.
class MIDIMessageTransposerBase : public InputRoomTrunel
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;

protected:
    // The parameter ids of the offsets and switches; -1 where the class has
    // none (an offset then comes from an audio input).
    struct Layout
    {
        uint8_t kind = MIDIStatus::ControlChange;
        bool valueByte = true;
        bool fromSignals = false;
        int32_t numberOffsetId = -1;
        int32_t numberWrapId = -1;
        int32_t valueOffsetId = -1;
        int32_t valueWrapId = -1;
    };

    explicit MIDIMessageTransposerBase(const Layout& layout);
    void declareFullParameters();
    void declareSignalParameters();
    void nameSignalInputs();

private:
    const Layout layout;
    std::atomic<int32_t> numberOffset{0};
    std::atomic<int32_t> valueOffset{0};
    std::atomic<bool> numberWrap{true};
    std::atomic<bool> valueWrap{true};
};

class MIDICCTransposer : public MIDIMessageTransposerBase
{
public:
    MIDICCTransposer();
};

class MIDIAftertouchTransposer : public MIDIMessageTransposerBase
{
public:
    MIDIAftertouchTransposer();
};

class MIDIPCTransposer : public MIDIMessageTransposerBase
{
public:
    MIDIPCTransposer();
};

class BasicMIDICCTransposer : public MIDIMessageTransposerBase
{
public:
    BasicMIDICCTransposer();
    void nameChannels() override;
};

class BasicMIDIAftertouchTransposer : public MIDIMessageTransposerBase
{
public:
    BasicMIDIAftertouchTransposer();
    void nameChannels() override;
};

class MIDIBasicPCTransposer : public MIDIMessageTransposerBase
{
public:
    MIDIBasicPCTransposer();
    void nameChannels() override;
};

} // namespace zentor
