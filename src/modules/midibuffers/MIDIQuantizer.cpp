/*
 * Delays incoming MIDI so that it lands on a musical grid. parameterUpdate turns the controls into
 * a grid size and two flags, which process reads once per block. process gives each input event a
 * position in quarter notes, scheduleEvent works out when it is due and puts it in the
 * time-ordered schedule, and process then sends out what falls due before the block ends. The
 * starts array links a note's end to the shift its start received.
 */
#include "modules/midibuffers/MIDIQuantizer.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TimePosition.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

MIDIQuantizer::MIDIQuantizer(bool basicVariant) : basic(basicVariant)
{
    setTypeId(basic ? "com.zentor.MIDIQuantizer.basic" : "com.zentor.MIDIQuantizer");
    setTypeName("MIDI Quantizer");
    setName("MIDI Quantizer");
    if (basic)
        addAudioInputs(1);
    addMIDIInputs(1);
    addMIDIOutputs(1);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
    if (!basic)
        addChoice(ParameterQuantizeToNext, "Quantize to next",
                  {"1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32", "1/48", "1/64",
                   "1/96", "1/192"})
            .decimals(0)
            .defaultValue(3);
    addToggle(ParameterQuantizeNoteStart, "Quantize Note Start").defaultValue(true);
    addToggle(ParameterQuantizeNoteEnd, "Quantize Note End");
    // insert refuses events once the size reaches the capacity, so without this reserve a fresh
    // schedule would take nothing.
    schedule.reserve(kScheduleRoom);
    report.watch(&schedule.droppedCounter());
    report.watch(&droppedOutput);
    report.watch(&droppedStarts);
}

MIDIQuantizer::~MIDIQuantizer()
{
    // The report was given the addresses of counters that live in this object, so it lets go
    // before they are destroyed.
    report.detach();
}

double MIDIQuantizer::gridOfChoice(int index)
{
    // Parts of a whole note, in the order of the choices in the constructor: both lists must
    // change together. Index 3 is 1/4, so 4.0 / 4 gives 1 quarter note.
    static const int divisions[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 192};
    return index >= 0 && index < 14 ? 4.0 / double(divisions[index]) : 0.0;
}

void MIDIQuantizer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // ChannelsCreated loads all the settings at once; any other id refreshes just its own.
    const bool all = id == BuiltinParameter::ChannelsCreated;
    const auto value = [this](int32_t slot)
    {
        double number = 0.0;
        if (Parameter* own = getParameter(slot))
            own->getValue(number);
        return number;
    };
    if (!basic && (all || id == ParameterQuantizeToNext))
    {
        const double chosen = gridOfChoice(int(std::lround(value(ParameterQuantizeToNext))));
        // An index outside the table gives 0, and the grid then keeps its last value.
        if (chosen > 0.0)
            gridSize.store(chosen, std::memory_order_relaxed);
    }
    if (all || id == ParameterQuantizeNoteStart)
        quantizeStart.store(value(ParameterQuantizeNoteStart) > 0.5, std::memory_order_relaxed);
    if (all || id == ParameterQuantizeNoteEnd)
        quantizeEnd.store(value(ParameterQuantizeNoteEnd) > 0.5, std::memory_order_relaxed);
}

void MIDIQuantizer::initialize()
{
    getMIDIIn(0).reserve(kInputRoom);
    // This capacity is the limit appendWithinRoom checks in process.
    getMIDIOut(0).reserve(kOutputRoom);
    report.setName(getTypeName());
    report.attach(getContext());
}

void MIDIQuantizer::postDSPInfoChanged()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
}

void MIDIQuantizer::nameChannels()
{
    if (basic)
        nameInput(0, "Duration in PPQ, ]0.0, ...]");
}

double MIDIQuantizer::nextGridLine(double time, double grid)
{
    // The result lies strictly after time: with a grid of 0.5, 1.25 moves to 1.5, but 1.5 itself
    // moves on to 2.0. The grid must be above 0, which process sees to.
    return time + (grid - std::fmod(time, grid));
}

size_t MIDIQuantizer::findStart(uint8_t note, uint32_t tagBits) const
{
    const NoteStart* end = starts + startCount;
    // Orders by note, then by detune bits. Inserting at this place keeps the array sorted. The
    // result can equal startCount, so check it before reading the entry.
    return size_t(std::lower_bound(starts, end, std::make_pair(note, tagBits),
                                   [](const NoteStart& s, const std::pair<uint8_t, uint32_t>& key) {
                                       return s.note != key.first ? s.note < key.first
                                                                  : s.tagBits < key.second;
                                   }) -
                  starts);
}

void MIDIQuantizer::scheduleEvent(const MIDIEvent& event, double arrival, double grid, bool quantizeStarts,
                                  bool quantizeEnds)
{
    // With both switches off, messages other than notes pass unquantized too.
    if (!quantizeStarts && !quantizeEnds)
    {
        schedule.insert(arrival, event);
        return;
    }
    const int kind = statusKind(event);
    const uint8_t note = event.data1 & 0x7F;
    uint32_t tagBits = 0;
    // Comparing the raw bits gives the keys a strict order whatever detune holds.
    std::memcpy(&tagBits, &event.detune, sizeof tagBits);
    const size_t at = findStart(note, tagBits);
    const bool found = at < startCount && starts[at].note == note && starts[at].tagBits == tagBits;
    if (kind == MIDIStatus::NoteOn && (event.data2 & 0x7F) > 0)
    {
        const double due = quantizeStarts ? nextGridLine(arrival, grid) : arrival;
        // A repeated note-on for a recorded key leaves the first record in place, but is still
        // scheduled itself.
        if (!found)
        {
            // With no room left only the record is lost and counted; the note-on still goes out
            // below.
            if (startCount < kStartRoom)
            {
                std::copy_backward(starts + at, starts + startCount, starts + startCount + 1);
                starts[at] = NoteStart{note, tagBits, arrival, due};
                ++startCount;
            }
            else
                droppedStarts.fetch_add(1, std::memory_order_relaxed);
        }
        schedule.insert(due, event);
    }
    else if (kind == MIDIStatus::NoteOff || kind == MIDIStatus::NoteOn)
    {
        double due = arrival;
        if (found)
        {
            // Keeps the note's length. With a grid of 1, a start at 0.25 moves to 1.0, so an end
            // at 0.5 becomes 0.5 - 0.25 + 1.0 = 1.25, and 2.0 when ends are quantized as well.
            due = due - starts[at].arrival + starts[at].scheduled;
            if (quantizeEnds)
                due = nextGridLine(due, grid);
            std::copy(starts + at + 1, starts + startCount, starts + at);
            --startCount;
        }
        schedule.insert(due, event);
    }
    else
        schedule.insert(nextGridLine(arrival, grid), event);
}

void MIDIQuantizer::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const float* gridIn = basic ? getSampleIn(0) : nullptr;
    const auto gridFrom = [](float value)
    { return std::isfinite(value) && value > 0.0f ? double(value) : 1.0; };
    double grid = gridIn ? gridFrom(gridIn[0]) : gridSize.load(std::memory_order_relaxed);
    if (!(grid > 0.0) || !std::isfinite(grid))
        grid = 1.0;

    double m = clock;
    double perSecond = 2.0;
    // A playing source sets the position. A stopped one gives only its tempo, and the position
    // runs on from clock.
    if (const TimePosition* transport = getSource() ? getPosition() : nullptr)
    {
        if (transport->playing == 1)
            m = transport->ppqPos;
        perSecond = transport->tempo / 60.0;
    }
    if (!std::isfinite(m))
        m = 0.0;
    double t = dsp.blockSeconds * perSecond;
    if (!std::isfinite(t) || t < 0.0)
        t = 0.0;
    const double perFrame = t / double(frames);

    const bool starts = quantizeStart.load(std::memory_order_relaxed);
    const bool ends = quantizeEnd.load(std::memory_order_relaxed);
    const int32_t lastFrame = int32_t(frames) - 1;
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        const int32_t at = std::clamp(event.frame, 0, lastFrame);
        // The grid input is read at the event's own frame, so the grid can change within a block.
        if (gridIn)
            grid = gridFrom(gridIn[at]);
        scheduleEvent(event, m + double(at) * perFrame, grid, starts, ends);
    }
    // The next block starts here unless a playing source says otherwise.
    clock = m + t;

    // Events due before the block (the time base jumped ahead) go first, at
    // frame 0, in time order.
    const double end = m + t;
    MIDIEventBuffer& out = getMIDIOut(0);
    size_t due = 0;
    // Runs after the input loop, so an event that arrives in this block and is due before its end
    // still goes out in it.
    for (; due < schedule.size() && schedule[due].time < end; ++due)
    {
        const double d = schedule[due].time;
        MIDIEvent event = schedule[due].event;
        // When d > m, t is above 0 because d is also below m + t, so the division holds.
        event.frame =
            d > m ? int32_t(std::min(double(lastFrame), std::trunc((d - m) / t * double(lastFrame)))) : 0;
        appendWithinRoom(out, event, droppedOutput);
    }
    // Removed in one go after the loop, since the indices must not move while it reads. Events the
    // output had no room for go as well.
    if (due > 0)
        schedule.dropFront(due);
}

} // namespace zentor
