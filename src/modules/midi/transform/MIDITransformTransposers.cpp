/*
 * Shifts the data bytes of selected MIDI messages and passes the rest through in order. Two base
 * classes do the work in their process methods, one for notes and one for a single kind of channel
 * message; the derived classes only choose the kind, the source of the amounts and the parameters.
 * Amounts come either from atomics loaded once per block or from audio inputs sampled at each
 * event's frame. The note path also keeps two tables, filled by note-ons and emptied by note-offs,
 * so that a release is treated as its start was.
 */
#include "modules/midi/transform/MIDITransformTransposers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformEvents.h"

#include <cmath>

namespace zentor
{

using namespace miditransform;

namespace
{

bool reads(int32_t id, int32_t changed)
{
    // ChannelsCreated counts as a change of every parameter, so one such update loads all the
    // values.
    return changed == BuiltinParameter::ChannelsCreated || changed == id;
}

// The note and detune a note leaves as; false when the note falls outside
// 0..127 with wrapping off.
bool noteTarget(MIDITransformNote key, int32_t noteAmount, float detuneAmount, bool wrap,
                MIDITransformNote& target)
{
    float h = detuneAmount + key.detune;
    int32_t n = key.note;
    if (h > 50.0f)
    {
        n += 1;
        h = -(h - 50.0f);
    }
    else if (h < -50.0f || std::isnan(h))
    {
        n -= 1;
        h = -(h + 50.0f);
    }
    n += noteAmount;
    // With wrapping, 120 + 12 = 132 becomes 4. The range check follows the wrap, so without
    // wrapping the same 132 is refused.
    if (wrap)
        n = wrap128(n);
    if (n < 0 || n > 127)
        return false;
    // Only the note and detune of a target are used by process, which leaves the event's own
    // channel in place; the 0 is a filler.
    target.channel = 0;
    target.note = uint8_t(n);
    target.detune = h;
    return true;
}

// A note-on's velocity: never 0, so a note-on stays a note-on.
uint8_t noteOnVelocity(uint8_t incoming, int32_t amount, bool wrap)
{
    // Wrapping turns 100 + 40 into 12, while 100 + 28 would give 0 and so falls back to the
    // incoming 100. Without wrapping the sum is held to 1..127: 10 - 20 gives 1. The fallback
    // relies on an incoming velocity that is not 0.
    int32_t v = int32_t(incoming) + amount;
    if (wrap)
    {
        v = wrap128(v);
        if (v == 0)
            v = incoming;
    }
    else if (v <= 0)
        v = 1;
    else if (v > 127)
        v = 127;
    return uint8_t(v);
}

} // namespace

// --- Note transposers ---

MIDINoteTransposerBase::MIDINoteTransposerBase(bool signals) : fromSignals(signals)
{
    setTypeName("Note Transposer");
    setName("Note Transposer");
    // Input order is note, detune, velocity, the order in which process fetches the signals.
    if (fromSignals)
        addAudioInputs(3);
    addMIDIInputs(1);
    addMIDIOutputs(1);
}

void MIDINoteTransposerBase::process()
{
    sounding.prefetch();
    const MIDIEventBuffer& in = getMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    const uint32_t blockSize = getDSPInfo()->blockSize;
    // In the signal form these stay zero and are replaced for each note event.
    Amounts fixed;
    if (!fromSignals)
    {
        fixed.note = noteOffset.load(std::memory_order_relaxed);
        fixed.detune = float(detuneOffset.load(std::memory_order_relaxed));
        fixed.velocity = velocityOffset.load(std::memory_order_relaxed);
    }
    const bool wrapNotes = noteWrap.load(std::memory_order_relaxed);
    const bool wrapVelocities = velocityWrap.load(std::memory_order_relaxed);
    const float* noteSignal = fromSignals ? getSampleIn(0) : nullptr;
    const float* detuneSignal = fromSignals ? getSampleIn(1) : nullptr;
    const float* velocitySignal = fromSignals ? getSampleIn(2) : nullptr;

    for (const MIDIEvent& event : in)
    {
        const bool on = isSoundingNoteOn(event);
        if (!on && !isNoteRelease(event))
        {
            out.push_back(event);
            continue;
        }
        Amounts amounts = fixed;
        if (fromSignals)
        {
            amounts.note = wholeAmount(sampleAt(noteSignal, event.frame, blockSize), 127);
            const float detune = sampleAt(detuneSignal, event.frame, blockSize);
            // The negated comparison also catches NaN, which becomes -50; a plain "less than" test
            // would let it through.
            amounts.detune = !(detune >= -50.0f) ? -50.0f : (detune > 50.0f ? 50.0f : detune);
            amounts.velocity = wholeAmount(sampleAt(velocitySignal, event.frame, blockSize), 127);
        }
        // The key is taken from the incoming event, before any shift, because the note-off will
        // arrive with those same values.
        const MIDITransformNote key{uint8_t(event.status & 0x0F), uint8_t(event.data1 & 0x7F), event.detune};
        MIDITransformNote sent;
        if (on)
        {
            if (!noteTarget(key, amounts.note, amounts.detune, wrapNotes, sent))
            {
                // Remembered under the incoming key so that the matching note-off is swallowed,
                // even if the amounts have since moved the note back into range.
                dropped.insert(key);
                continue;
            }
            // With an amount of 7, note 60 leaves as 67; if the amount is 12 by the time 60 is
            // released, the table still gives 67.
            sounding.insert(key, sent);
            MIDIEvent copy = event;
            copy.data1 = sent.note;
            copy.data2 = noteOnVelocity(uint8_t(event.data2 & 0x7F), amounts.velocity, wrapVelocities);
            copy.detune = sent.detune;
            out.push_back(copy);
            continue;
        }
        if (dropped.erase(key))
            continue;
        // A release with no stored entry, such as one whose note-on found the table full, is
        // shifted by the present amounts instead, and is discarded if that falls out of range.
        if (!sounding.take(key, sent) && !noteTarget(key, amounts.note, amounts.detune, wrapNotes, sent))
            continue;
        // Data 2 is left alone: the velocity offset applies to note-ons only.
        MIDIEvent copy = event;
        copy.data1 = sent.note;
        copy.detune = sent.detune;
        out.push_back(copy);
    }
}

MIDITranspose::MIDITranspose() : MIDINoteTransposerBase(false)
{
    addNumber(ParameterNoteTranspose, "Note Transpose")
        .range(-127, 127)
        .step(1)
        .unit("semitones")
        .decimals(0)
        .mirror(noteOffset);
    addNumber(ParameterNoteDetune, "Note Detune")
        .range(-50, 50)
        .step(0.01)
        .unit("cents")
        .decimals(3)
        .mirror(detuneOffset);
    // The wrap defaults here and below repeat the initial values of the atomics in the base class.
    addToggle(ParameterNoteWrap, "Note Wrap Around").defaultValue(true).mirror(noteWrap);
    addNumber(ParameterVelocityTranspose, "Velocity Transpose")
        .range(-127, 127)
        .step(1)
        .decimals(0)
        .mirror(velocityOffset);
    addToggle(ParameterVelocityWrap, "Velocity Wrap Around").defaultValue(false).mirror(velocityWrap);
}

BasicMIDINoteTranspose::BasicMIDINoteTranspose() : MIDINoteTransposerBase(true)
{
    // The same two switches as in MIDITranspose, but under ids 0 and 1 instead of 2 and 4.
    addToggle(ParameterNoteWrap, "Note Wrap Around").defaultValue(true).mirror(noteWrap);
    addToggle(ParameterVelocityWrap, "Velocity Wrap Around").defaultValue(false).mirror(velocityWrap);
}

void BasicMIDINoteTranspose::nameChannels()
{
    nameInput(0, "Note Number transpose in semitones [-127, 127]");
    nameInput(1, "Detune transpose in cents [-50.0, 50.0]");
    nameInput(2, "Velocity value transpose [-127, 127]");
}

// --- Message transposers ---

MIDIMessageTransposerBase::MIDIMessageTransposerBase(const Layout& shape) : layout(shape)
{
    // The number signal is input 0 and the value signal input 1; process relies on this order.
    if (layout.fromSignals)
        addAudioInputs(layout.valueByte ? 2 : 1);
    addMIDIInputs(1);
    addMIDIOutputs(1);
}

void MIDIMessageTransposerBase::declareFullParameters()
{
    // Ids 0 to 3 are written out here and must agree with the ids in the Layout each constructor
    // passes, since parameterUpdate looks the parameters up through the layout.
    addNumber(0, layout.valueByte ? "Offset for Number" : "Offset").range(-127, 127).step(1).decimals(0);
    addToggle(1, "Wrap Around").defaultValue(true);
    if (layout.valueByte)
    {
        addNumber(2, "Offset for Value").range(-127, 127).step(1).decimals(0);
        addToggle(3, "Wrap Around").defaultValue(true);
    }
}

void MIDIMessageTransposerBase::declareSignalParameters()
{
    if (layout.valueByte)
    {
        // The wrap switches take ids 0 and 1 here, matching the layouts that have -1 for both
        // offsets.
        addToggle(0, "Wrap Around Number").defaultValue(true);
        addToggle(1, "Wrap Around Value").defaultValue(true);
    }
    else
        addToggle(0, "Wrap Around").defaultValue(true);
}

void MIDIMessageTransposerBase::nameSignalInputs()
{
    nameInput(0, "Number transpose [-127, 127]");
    if (layout.valueByte)
        nameInput(1, "Value transpose [-127, 127]");
}

void MIDIMessageTransposerBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // The test for -1 must come first: on ChannelsCreated, reads returns true for any id, so an
    // absent parameter would otherwise be looked up.
    if (layout.numberOffsetId >= 0 && reads(layout.numberOffsetId, id))
        numberOffset.store(getParameterInteger(layout.numberOffsetId), std::memory_order_relaxed);
    if (layout.numberWrapId >= 0 && reads(layout.numberWrapId, id))
        numberWrap.store(getParameterSwitch(layout.numberWrapId), std::memory_order_relaxed);
    if (layout.valueOffsetId >= 0 && reads(layout.valueOffsetId, id))
        valueOffset.store(getParameterInteger(layout.valueOffsetId), std::memory_order_relaxed);
    if (layout.valueWrapId >= 0 && reads(layout.valueWrapId, id))
        valueWrap.store(getParameterSwitch(layout.valueWrapId), std::memory_order_relaxed);
}

void MIDIMessageTransposerBase::process()
{
    const MIDIEventBuffer& in = getMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    const uint32_t blockSize = getDSPInfo()->blockSize;
    int32_t numberAmount = numberOffset.load(std::memory_order_relaxed);
    int32_t valueAmount = valueOffset.load(std::memory_order_relaxed);
    const bool wrapNumber = numberWrap.load(std::memory_order_relaxed);
    const bool wrapValue = valueWrap.load(std::memory_order_relaxed);
    const float* numberSignal = layout.fromSignals ? getSampleIn(0) : nullptr;
    const float* valueSignal = layout.fromSignals && layout.valueByte ? getSampleIn(1) : nullptr;

    for (const MIDIEvent& event : in)
    {
        if (statusKind(event) != layout.kind)
        {
            out.push_back(event);
            continue;
        }
        // The signal pointers are null in the parameter form, so the amounts loaded above then
        // hold for the whole block.
        if (numberSignal)
            numberAmount = wholeAmount(sampleAt(numberSignal, event.frame, blockSize), 127);
        if (valueSignal)
            valueAmount = wholeAmount(sampleAt(valueSignal, event.frame, blockSize), 127);
        bool drop = false;
        // Controller 120 with an offset of 10 gives 130, which wraps to 2 or, with wrapping off,
        // drops the message; nothing is clamped here.
        int32_t n = int32_t(event.data1 & 0x7F) + numberAmount;
        if (n < 0 || n > 127)
        {
            if (wrapNumber)
                n = wrap128(n);
            else
                drop = true;
        }
        // Starts as the raw byte, so a kind without a value byte sends its data 2 on unchanged.
        int32_t v = event.data2;
        if (layout.valueByte)
        {
            v = int32_t(event.data2 & 0x7F) + valueAmount;
            if (v < 0 || v > 127)
            {
                if (wrapValue)
                    v = wrap128(v);
                else
                    drop = true;
            }
        }
        // One byte out of range without wrapping is enough to drop the whole message, even if the
        // other byte fits.
        if (drop)
            continue;
        MIDIEvent copy = event;
        copy.data1 = uint8_t(n);
        copy.data2 = uint8_t(v);
        out.push_back(copy);
    }
}

MIDICCTransposer::MIDICCTransposer()
    : MIDIMessageTransposerBase(Layout{MIDIStatus::ControlChange, true, false, 0, 1, 2, 3})
{
    setTypeName("CC Transposer");
    setName("CC Transposer");
    declareFullParameters();
}

MIDIAftertouchTransposer::MIDIAftertouchTransposer()
    : MIDIMessageTransposerBase(Layout{MIDIStatus::PolyPressure, true, false, 0, 1, 2, 3})
{
    setTypeName("Aftertouch Transposer");
    setName("Aftertouch Transposer");
    declareFullParameters();
}

// A program change has a single data byte to shift, so the value ids are -1 and only parameters 0
// and 1 are declared.
MIDIPCTransposer::MIDIPCTransposer()
    : MIDIMessageTransposerBase(Layout{MIDIStatus::ProgramChange, false, false, 0, 1, -1, -1})
{
    setTypeName("PC Transposer");
    setName("PC Transposer");
    declareFullParameters();
}

// Both offset ids are -1 because the amounts come from the audio inputs; number wrap is id 0 and
// value wrap id 1.
BasicMIDICCTransposer::BasicMIDICCTransposer()
    : MIDIMessageTransposerBase(Layout{MIDIStatus::ControlChange, true, true, -1, 0, -1, 1})
{
    setTypeName("CC Transposer");
    setName("CC Transposer");
    declareSignalParameters();
}

void BasicMIDICCTransposer::nameChannels()
{
    nameSignalInputs();
}

BasicMIDIAftertouchTransposer::BasicMIDIAftertouchTransposer()
    : MIDIMessageTransposerBase(Layout{MIDIStatus::PolyPressure, true, true, -1, 0, -1, 1})
{
    setTypeName("Aftertouch Transposer");
    setName("Aftertouch Transposer");
    declareSignalParameters();
}

void BasicMIDIAftertouchTransposer::nameChannels()
{
    nameSignalInputs();
}

MIDIBasicPCTransposer::MIDIBasicPCTransposer()
    : MIDIMessageTransposerBase(Layout{MIDIStatus::ProgramChange, false, true, -1, 0, -1, -1})
{
    setTypeName("PC Transposer");
    setName("PC Transposer");
    declareSignalParameters();
}

void MIDIBasicPCTransposer::nameChannels()
{
    nameSignalInputs();
}

} // namespace zentor
