/*
 * Rewrites channel messages of one kind as another, with one mode per input kind. parameterUpdate
 * stores the modes in atomics; process picks one by status kind and hands it with the event to a
 * remap method, which appends to the output through a Block made for that call. A message turned
 * into a note may need a note end one frame earlier, so Block records that the output may be out
 * of order and process sorts it at the end.
 */
#include "modules/midi/remap/MIDIRemapMessage.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/MidiHelpers.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"

#include <algorithm>

namespace zentor
{

namespace
{

// Indexed by parameter id; feeds both the explicit defaults and the initial modes, so the two
// agree before an update arrives.
constexpr int32_t kDefaults[MIDIMessageRemapper::ParameterCount] = {0, 1, 2, 0, 2, 1};

std::vector<std::string> pairChoices(const std::string& kind, const std::string& number,
                                     const std::string& value, const std::string& swapped)
{
    // These ten choices must keep the order of the Pair modes that remapPair switches on, since
    // the choice's integer value becomes the mode.
    return {"Note",
            "CC",
            "Aftertouch",
            kind + " " + number + " to Program Change",
            kind + " " + value + " to Program Change",
            kind + " " + number + " to Pitchbend",
            kind + " " + value + " to Pitchbend",
            kind + " " + number + " to Channel Pressure",
            kind + " " + value + " to Channel Pressure",
            kind + " (" + swapped + " Swapped)"};
}

// A pitchbend from a 7-bit value, y / 127 of the full range in single
// precision: 129 y, or 129 y - 1 for eight values.
int32_t bendFrom7Bit(int32_t y)
{
    // The factors are about 1 / 127 and 16383, so 127 reaches the full 16383, where a shift by 7
    // bits would stop at 16256. 64 gives 8256, a little above the bend centre of 8192.
    return int32_t(float(y) * 0.007874016f * 16383.0f);
}

// The 7-bit form of a pitchbend, rounded in single precision.
uint8_t sevenBitOfBend(int32_t bend)
{
    // Adding 0.5 before the truncating cast rounds to nearest: the centre 8192 scales to about
    // 63.504 and gives 64, and 16383 gives 127.
    return uint8_t(int32_t(float(bend) * 0.000061038882f * 127.0f + 0.5f));
}

} // namespace

struct MIDIMessageRemapper::Block
{
    MIDIEventBuffer& out;
    int32_t lastFrame;
    bool reordered = false;

    void add(uint8_t status, int32_t data1, int32_t data2, int32_t frame)
    {
        out.push_back(makeMIDIEvent(status, uint8_t(data1), uint8_t(data2), frame));
    }

    void addBend(uint8_t channel, int32_t value, int32_t frame)
    {
        int leastSignificant = 0, mostSignificant = 0;
        splitMidi14Bit(value, leastSignificant, mostSignificant);
        add(uint8_t(MIDIStatus::PitchBend | channel), leastSignificant, mostSignificant, frame);
    }

    // A note-on of velocity 0 at t - 1, then the note at t (at 1 for t 0); a
    // velocity of 0 alone at t.
    void retrigger(uint8_t channel, int32_t note, int32_t velocity, int32_t t)
    {
        const uint8_t status = uint8_t(MIDIStatus::NoteOn | channel);
        // Velocity 0 is itself the note end, so nothing has to precede it and it keeps its frame.
        if (velocity == 0)
        {
            add(status, note, 0, t);
            return;
        }
        // Ends a sounding note of the same number first, so the new one starts afresh. t 10 gives
        // frames 9 and 10; t 0 gives 0 and 1, or 0 twice in a one-frame block, where the end is
        // still pushed first.
        add(status, note, 0, t > 0 ? t - 1 : 0);
        add(status, note, velocity, t > 0 ? t : std::min(1, lastFrame));
        // Frame t - 1 may lie before events already appended at t, so the output needs sorting.
        reordered = true;
    }
};

// Two outputs per event at most: a retrigger, a program's note with the end of the last one, or a
// 14-bit bend sent as two controllers.
MIDIMessageRemapper::MIDIMessageRemapper() : MIDIRemapper(2)
{
    setTypeName("Multi Message Remapper");
    setName("Multi Message Remapper");
    addChoice(ParameterNote, "Note", pairChoices("Note", "Number", "Velocity", "Number and Velocity"));
    addChoice(ParameterCC, "CC", pairChoices("CC", "Number", "Value", "Number and Value"))
        .defaultValue(kDefaults[ParameterCC]);
    addChoice(ParameterAftertouch, "Aftertouch",
              pairChoices("Aftertouch", "Number", "Value", "Number and Value"))
        .defaultValue(kDefaults[ParameterAftertouch]);
    addChoice(
        ParameterProgramChange, "Program Change",
        {"Program Change", "Channel Pressure", "Pitchbend", "Note", "Bank Select MSB", "Bank Select LSB"});
    addChoice(ParameterPitchbend, "Pitchbend",
              {"Program Change", "Channel Pressure", "Pitchbend", "CC #0 7bit", "CC #0 14bit"})
        .defaultValue(kDefaults[ParameterPitchbend]);
    addChoice(ParameterChannelPressure, "Channel Pressure",
              {"Program Change", "Channel Pressure", "Pitchbend"})
        .defaultValue(kDefaults[ParameterChannelPressure]);
    for (int32_t id = 0; id < ParameterCount; ++id)
        modes[size_t(id)].store(kDefaults[id], std::memory_order_relaxed);
}

void MIDIMessageRemapper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        for (int32_t k = 0; k < ParameterCount; ++k)
            modes[size_t(k)].store(integerOf(k), std::memory_order_relaxed);
    }
    else if (id >= 0 && id < ParameterCount)
        modes[size_t(id)].store(integerOf(parameter), std::memory_order_relaxed);
}

void MIDIMessageRemapper::process()
{
    Block block{getMIDIOut(0), int32_t(getDSPInfo()->blockSize) - 1};
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        // System messages are dropped here, not passed on.
        if (!event.isChannelMessage())
            continue;
        switch (statusKind(event))
        {
        // Note-offs share the note mode; remapPair tells them apart by status.
        case MIDIStatus::NoteOff:
        case MIDIStatus::NoteOn:
            remapPair(block, event, modes[ParameterNote].load(std::memory_order_relaxed), MIDIStatus::NoteOn);
            break;
        case MIDIStatus::PolyPressure:
            remapPair(block, event, modes[ParameterAftertouch].load(std::memory_order_relaxed),
                      MIDIStatus::PolyPressure);
            break;
        case MIDIStatus::ControlChange:
            remapPair(block, event, modes[ParameterCC].load(std::memory_order_relaxed),
                      MIDIStatus::ControlChange);
            break;
        case MIDIStatus::ProgramChange:
            remapProgramChange(block, event, modes[ParameterProgramChange].load(std::memory_order_relaxed));
            break;
        case MIDIStatus::ChannelPressure:
            remapChannelPressure(block, event,
                                 modes[ParameterChannelPressure].load(std::memory_order_relaxed));
            break;
        default:
            remapPitchbend(block, event, modes[ParameterPitchbend].load(std::memory_order_relaxed));
            break;
        }
    }
    // Without a moved event the output already follows the input order, so the sort is left out.
    if (block.reordered)
        midievents::sortByFrame(block.out);
}

// kind: 0x90 notes, 0xA0 aftertouch, 0xB0 control changes.
void MIDIMessageRemapper::remapPair(Block& block, const MIDIEvent& event, int32_t mode, uint8_t kind)
{
    const uint8_t channel = uint8_t(event.status & 0x0F);
    const int32_t t = event.frame;
    const int32_t n = event.data1 & 0x7F;
    // A release velocity does not count as a value: note 60 sent as controller 60 goes back to 0
    // when released.
    const int32_t v = statusKind(event) == MIDIStatus::NoteOff ? 0 : event.data2 & 0x7F;
    // A mode naming the event's own kind copies the event whole, so note-offs keep their status
    // and release velocity and no retrigger is made.
    const bool passes = (mode == PairToNote && kind == MIDIStatus::NoteOn) ||
                        (mode == PairToCC && kind == MIDIStatus::ControlChange) ||
                        (mode == PairToAftertouch && kind == MIDIStatus::PolyPressure);
    if (passes)
    {
        block.out.push_back(event);
        return;
    }
    switch (mode)
    {
    // Reached by controllers and aftertouch alone: controller 60 at value 100 starts note 60 with
    // velocity 100, and value 0 ends it.
    case PairToNote:
        block.retrigger(channel, n, v, t);
        break;
    case PairToCC:
        block.add(uint8_t(MIDIStatus::ControlChange | channel), n, v, t);
        break;
    case PairToAftertouch:
        block.add(uint8_t(MIDIStatus::PolyPressure | channel), n, v, t);
        break;
    // In the value modes a note-off sends 0; in the number modes it sends its note number again,
    // like the note-on.
    case PairNumberToProgramChange:
    case PairValueToProgramChange:
        block.add(uint8_t(MIDIStatus::ProgramChange | channel), mode == PairNumberToProgramChange ? n : v, 0,
                  t);
        break;
    case PairNumberToPitchbend:
    case PairValueToPitchbend:
        block.addBend(channel, bendFrom7Bit(mode == PairNumberToPitchbend ? n : v), t);
        break;
    case PairNumberToChannelPressure:
    case PairValueToChannelPressure:
        block.add(uint8_t(MIDIStatus::ChannelPressure | channel), mode == PairNumberToChannelPressure ? n : v,
                  0, t);
        break;
    // Controller 7 with value 100 becomes controller 100 with value 7; aftertouch swaps alike.
    case PairSwapped:
        if (kind == MIDIStatus::NoteOn)
            block.retrigger(channel, v, n, t);
        else
            block.add(uint8_t(kind | channel), v, n, t);
        break;
    default:
        break;
    }
}

void MIDIMessageRemapper::remapProgramChange(Block& block, const MIDIEvent& event, int32_t mode)
{
    const uint8_t channel = uint8_t(event.status & 0x0F);
    const int32_t t = event.frame;
    const int32_t p = event.data1 & 0x7F;
    switch (mode)
    {
    case ProgramToProgramChange:
        block.out.push_back(event);
        break;
    case ProgramToChannelPressure:
        block.add(uint8_t(MIDIStatus::ChannelPressure | channel), p, 0, t);
        break;
    case ProgramToPitchbend:
        block.addBend(channel, bendFrom7Bit(p), t);
        break;
    case ProgramToNote:
    {
        int32_t at = t;
        // -1 means that no program has started a note yet. Otherwise the last note is ended one
        // frame before the new one, even when it began in an earlier block; at frame 0 the end
        // takes 0 and the new note moves to 1 if the block has that frame.
        if (lastProgramNote != -1)
        {
            block.add(uint8_t(MIDIStatus::NoteOn | channel), lastProgramNote, 0, t > 0 ? t - 1 : 0);
            if (t == 0)
                at = std::min(1, block.lastFrame);
            block.reordered = true;
        }
        // A program change carries no strength and no end, so velocity is fixed at 127 and the
        // note lasts until the next program change in this mode.
        block.add(uint8_t(MIDIStatus::NoteOn | channel), p, 127, at);
        lastProgramNote = p;
        break;
    }
    case ProgramToBankSelectMSB:
        block.add(uint8_t(MIDIStatus::ControlChange | channel), 0, p, t);
        break;
    case ProgramToBankSelectLSB:
        block.add(uint8_t(MIDIStatus::ControlChange | channel), 32, p, t);
        break;
    default:
        break;
    }
}

void MIDIMessageRemapper::remapPitchbend(Block& block, const MIDIEvent& event, int32_t mode)
{
    const uint8_t channel = uint8_t(event.status & 0x0F);
    const int32_t t = event.frame;
    // Data 1 holds the low seven bits of the bend and data 2 the high seven.
    const uint8_t x = sevenBitOfBend(joinMidi14Bit(event.data1, event.data2));
    switch (mode)
    {
    case BendToProgramChange:
        block.add(uint8_t(MIDIStatus::ProgramChange | channel), x, 0, t);
        break;
    case BendToChannelPressure:
        block.add(uint8_t(MIDIStatus::ChannelPressure | channel), x, 0, t);
        break;
    case BendToPitchbend:
        block.out.push_back(event);
        break;
    case BendToCC7Bit:
        block.add(uint8_t(MIDIStatus::ControlChange | channel), 0, x, t);
        break;
    case BendToCC14Bit:
        // The two bytes go out unscaled, high part first: the centre 8192 sends 64 on controller
        // 0, then 0 on controller 32.
        block.add(uint8_t(MIDIStatus::ControlChange | channel), 0, event.data2, t);
        block.add(uint8_t(MIDIStatus::ControlChange | channel), 32, event.data1, t);
        break;
    default:
        break;
    }
}

void MIDIMessageRemapper::remapChannelPressure(Block& block, const MIDIEvent& event, int32_t mode)
{
    const uint8_t channel = uint8_t(event.status & 0x0F);
    const int32_t p = event.data1 & 0x7F;
    switch (mode)
    {
    case PressureToProgramChange:
        block.add(uint8_t(MIDIStatus::ProgramChange | channel), p, 0, event.frame);
        break;
    case PressureToChannelPressure:
        block.out.push_back(event);
        break;
    case PressureToPitchbend:
        // An amount of 0 gives bend 0, the lowest, not the centre; 127 gives the highest.
        block.addBend(channel, bendFrom7Bit(p), event.frame);
        break;
    default:
        break;
    }
}

} // namespace zentor
