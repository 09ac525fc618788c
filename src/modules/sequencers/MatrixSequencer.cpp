/*
 * Turns two audio-rate position signals into cell entries of a grid and emits what the entered
 * cell holds, as a held value with trigger and gate or as MIDI notes. Parameter changes flow
 * through parameterUpdate to publishCell, which packs switch and scaled value into one atomic
 * word. In process, sameCellUntil finds the next frame that leaves the current cell, address moves
 * the indices, enter announces the cell, and the word is then loaded. Indices, outputs and the
 * sounding note persist between blocks. The light goes back the other way: enter posts a command
 * and handleCommand switches the parameters.
 */
#include "modules/sequencers/MatrixSequencer.h"

#include "engine_records/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TextConversions.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentor
{

// Zero rows or columns become 1, so cell 0 exists and the index arithmetic has a grid to work on.
// A kind other than VariantMIDI gives the value variant.
MatrixSequencer::MatrixSequencer(unsigned int rowCount, unsigned int columnCount, unsigned int kind)
    : rows(std::max(rowCount, 1u)), columns(std::max(columnCount, 1u)),
      variant(kind == VariantMIDI ? 1u : 0u), cellOutputs(new std::atomic<uint64_t>[size_t(rows) * columns]),
      cellEnabled(new std::atomic<bool>[size_t(rows) * columns]),
      cellValue(new std::atomic<double>[size_t(rows) * columns])
{
    setTypeName("Matrix Sequencer");
    setName("Matrix Sequencer");
    addAudioInputs(2);
    if (variant == VariantValue)
    {
        addAudioOutputs(3);
        // The bounds stay within float range because cellWord ends in a float. The span is
        // computed in double, so even -FLT_MAX to FLT_MAX does not overflow on the way.
        addNumber(ParameterMinimum, "Min Value")
            .range(-double(FLT_MAX), double(FLT_MAX))
            .step(0.01)
            .decimals(3)
            .defaultValue(0.0)
            .control(GuiType::Textbox)
            .mirror(minimum);
        addNumber(ParameterMaximum, "Max Value")
            .range(-double(FLT_MAX), double(FLT_MAX))
            .step(0.01)
            .decimals(3)
            .defaultValue(1.0)
            .control(GuiType::Textbox)
            .mirror(maximum);
    }
    else
    {
        addMIDIOutputs(1);
        addNumber(ParameterMinimum, "Min Note")
            .range(0.0, 127.0)
            .step(0.01)
            .decimals(0)
            .defaultValue(0.0)
            .control(GuiType::Textbox)
            .mirror(minimum);
        addNumber(ParameterMaximum, "Max Note")
            .range(0.0, 127.0)
            .step(0.01)
            .decimals(0)
            .defaultValue(127.0)
            .control(GuiType::Textbox)
            .mirror(maximum);
    }
    // The arrays get their contents here, before a word is derived from them: cellWord reads both
    // the switch and the value, so publishCell has to come last.
    for (uint32_t n = 0; n < rows * columns; ++n)
    {
        cellEnabled[n].store(true);
        cellValue[n].store(0.5);
        publishCell(n);
    }
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            char name[32];
            std::snprintf(name, sizeof name, "R%u C%u", r + 1, c + 1);
            // With 4 columns, row 1, column 2 (from 0) is cell 6, so its ids are 80, 81 and 82,
            // while its label counts from 1 and reads "R2 C3".
            const int32_t b = enableId(r, c);
            const uint32_t n = r * columns + c;
            addToggle(b, std::string(name) + " Enable").defaultValue(true).mirror(cellEnabled[n]);
            addNumber(b + 1, std::string(name) + " Value")
                .range(0.0, 1.0)
                .step(0.01)
                .decimals(3)
                .defaultValue(0.5)
                .control(GuiType::Knob)
                .mirror(cellValue[n]);
            addToggle(b + 2, std::string(name) + " Active Pos").control(GuiType::Led);
            // The light follows the playing position, so it is not kept as part of the saved
            // settings.
            getParameter(b + 2)->setSaved(false);
        }
}

void MatrixSequencer::nameChannels()
{
    nameInput(0, "Row Position");
    nameInput(1, "Column Position");
    if (variant == VariantValue)
    {
        nameOutput(0, "Value");
        nameOutput(1, "Event Trigger");
        nameOutput(2, "Event Gate");
    }
}

void MatrixSequencer::initialize()
{
    // A frame adds at most two events, the end of one note and the start of the next, so this
    // capacity covers a block that changes cell on every frame.
    if (variant == VariantMIDI)
        getMIDIOut(0).reserve(2 * size_t(getDSPInfo()->blockSize) + 2);
}

void MatrixSequencer::postDSPInfoChanged()
{
    initialize();
}

void MatrixSequencer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // The bounds and the cells' switches and values are mirrored by now:
    // what they change gives its words again.
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterMinimum || id == ParameterMaximum)
    {
        // A bound enters the scaling of every cell, so one change of it renews the whole grid.
        for (uint32_t n = 0; n < rows * columns; ++n)
            publishCell(n);
    }
    else if (id >= kFirstCellParameterId)
    {
        // Id 81 gives 61, hence cell 6 and slot 1. Slot 2, the light, does not feed the word and
        // is passed over, as are the spare ids up to the next cell.
        const uint32_t n = uint32_t(id - kFirstCellParameterId) / kParametersPerCell;
        const int32_t slot = (id - kFirstCellParameterId) % kParametersPerCell;
        if (n < rows * columns && slot <= 1)
            publishCell(n);
    }
}

// Scales linearly between the bounds: with 36, 60 and a cell value of 0.5 the result is 48. A
// minimum above the maximum is accepted and simply reverses the direction.
uint64_t MatrixSequencer::cellWord(uint32_t cell) const
{
    const double low = minimum.load();
    const double high = maximum.load();
    const double m = low + (high - low) * cellValue[cell].load();
    uint32_t payload = 0;
    // The float travels as its bit pattern. A note drops its fraction, so 60.9 plays 60; the
    // finite test comes first because clamp lets NaN through and casting that to an integer is
    // undefined.
    if (variant == VariantValue)
    {
        const float value = float(m);
        std::memcpy(&payload, &value, sizeof payload);
    }
    else
        payload = uint32_t(std::isfinite(m) ? std::clamp(std::trunc(m), 0.0, 127.0) : 0.0);
    // A disabled cell keeps its payload; bit 32 alone tells the reader whether to use it.
    return (uint64_t(cellEnabled[cell].load()) << 32) | payload;
}

void MatrixSequencer::publishCell(uint32_t cell)
{
    // Two threads may publish a cell at once: the one that stores last
    // reads the inputs again after its store and goes on until they agree,
    // so the word ends as the newest inputs give it.
    uint64_t word = cellWord(cell);
    for (;;)
    {
        // The default sequentially consistent order matters: with a relaxed store the reads below
        // could run ahead of it, and two threads could each miss the other's change. The words are
        // compared as integers, so a NaN payload still ends the loop.
        cellOutputs[cell].store(word);
        const uint64_t again = cellWord(cell);
        if (again == word)
            return;
        word = again;
    }
}

void MatrixSequencer::getDisplayValue(Parameter* parameter, std::string& out)
{
    // A null parameter becomes id -1 and goes to the base class with the other ids. The first test
    // also keeps the subtraction from going negative.
    const int32_t id = parameter ? parameter->getId() : -1;
    if (id < kFirstCellParameterId || (id - kFirstCellParameterId) % kParametersPerCell != 1 ||
        uint32_t(id - kFirstCellParameterId) / kParametersPerCell >= rows * columns)
    {
        Trunel::getDisplayValue(parameter, out);
        return;
    }
    double v = 0.0;
    parameter->getValue(v);
    const double low = minimum.load(std::memory_order_relaxed);
    // Takes the value from the parameter itself and repeats the scaling of cellWord, so a change
    // to the formula there has to be made here too.
    const double m = low + (maximum.load(std::memory_order_relaxed) - low) * v;
    if (variant == VariantValue)
        out = doubleToString(m, true);
    else
        out = noteName(int(std::clamp(std::trunc(m), 0.0, 127.0)));
}

void MatrixSequencer::enter()
{
    // The address is stored before the flag is tested, so a command already waiting picks up this
    // newer cell instead of a second one being posted.
    addressed.store(enableId(currentRow, currentColumn) + 2, std::memory_order_release);
    if (!publicationPosted.load(std::memory_order_relaxed) &&
        !publicationPosted.exchange(true, std::memory_order_acq_rel))
        postCommand(kPublishActiveCommand, "");
}

bool MatrixSequencer::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kPublishActiveCommand)
        return Trunel::handleCommand(command, argument);
    // Lowered before the address is read. In the reverse order, a cell entered between the two
    // steps would find the flag still raised, post nothing and stay unlit.
    publicationPosted.store(false, std::memory_order_release);
    const int32_t now = addressed.load(std::memory_order_acquire);
    // Several entries may collapse into one command; if the position has come back to the lit cell
    // meanwhile, there is nothing to switch.
    if (now == activeParameter)
        return true;
    if (Parameter* previous = activeParameter >= 0 ? getParameter(activeParameter) : nullptr)
    {
        // The old light goes off before the new one comes on, so the two are not lit together.
        setParameterBool(previous, false);
        fireParameterUpdate(previous, true);
    }
    activeParameter = now;
    if (Parameter* next = getParameter(now))
    {
        setParameterBool(next, true);
        fireParameterUpdate(next, true);
    }
    return true;
}

uint32_t MatrixSequencer::sameCellUntil(const float* rowIn, const float* columnIn, uint32_t begin,
                                        uint32_t end) const
{
    // A magnitude inside the grid leaves the cell when its integer part
    // differs, that is when it lies outside [index, index + 1). NaN fails
    // every comparison and so stays.
    const float rowLimit = float(rows);
    // In a grid of 4 rows with row 1 current, 1.99 stays, 2.0 and -2.5 leave for row 2, and 4.5
    // stays because it is outside the grid.
    const float rowLow = float(currentRow);
    const float rowHigh = float(currentRow + 1);
    const float columnLimit = float(columns);
    const float columnLow = float(currentColumn);
    const float columnHigh = float(currentColumn + 1);
    uint32_t i = begin;
#if defined(__SSE2__)
    // Clears the sign bit of four floats at once, the vector form of fabs.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 rLimit = _mm_set1_ps(rowLimit);
    const __m128 rLow = _mm_set1_ps(rowLow);
    const __m128 rHigh = _mm_set1_ps(rowHigh);
    const __m128 cLimit = _mm_set1_ps(columnLimit);
    const __m128 cLow = _mm_set1_ps(columnLow);
    const __m128 cHigh = _mm_set1_ps(columnHigh);
    // Stops while four whole frames remain, so no load passes the end; the scalar loop takes the
    // rest. Loads are unaligned because a run can begin at any frame.
    for (; i + 4 <= end; i += 4)
    {
        const __m128 r = _mm_and_ps(_mm_loadu_ps(rowIn + i), magnitude);
        const __m128 c = _mm_and_ps(_mm_loadu_ps(columnIn + i), magnitude);
        const __m128 rowLeaves =
            _mm_and_ps(_mm_cmplt_ps(r, rLimit), _mm_or_ps(_mm_cmplt_ps(r, rLow), _mm_cmpge_ps(r, rHigh)));
        const __m128 columnLeaves =
            _mm_and_ps(_mm_cmplt_ps(c, cLimit), _mm_or_ps(_mm_cmplt_ps(c, cLow), _mm_cmpge_ps(c, cHigh)));
        // Bit k of the mask stands for frame i + k, so the lowest set bit is the earliest
        // departure: 1100 in binary gives i + 2. The test for zero is needed because __builtin_ctz
        // is undefined there.
        if (const int leaving = _mm_movemask_ps(_mm_or_ps(rowLeaves, columnLeaves)))
            return i + uint32_t(__builtin_ctz(unsigned(leaving)));
    }
#endif
    // Must apply the same tests as the vector loop, or the result would depend on where a frame
    // falls in a group of four.
    for (; i < end; ++i)
    {
        const float r = std::fabs(rowIn[i]);
        const float c = std::fabs(columnIn[i]);
        if ((r < rowLimit && (r < rowLow || r >= rowHigh)) ||
            (c < columnLimit && (c < columnLow || c >= columnHigh)))
            return i;
    }
    return end;
}

void MatrixSequencer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* rowIn = getSampleIn(0);
    const float* columnIn = getSampleIn(1);
    // The words of this row and the next are read at the entries.
    const uint32_t rowStart = currentRow * columns;
    __builtin_prefetch(&cellOutputs[rowStart]);
    __builtin_prefetch(&cellOutputs[rowStart + columns - 1]);
    // The guard keeps the index inside the array when the last row is current.
    if (currentRow + 1 < rows)
        __builtin_prefetch(&cellOutputs[rowStart + 2 * columns - 1]);
    if (variant == VariantValue)
    {
        float* value = getSampleOut(0);
        float* trigger = getSampleOut(1);
        float* gate = getSampleOut(2);
        // Runs of frames in one cell hold the outputs; the first frame of
        // another cell takes its value and triggers.
        uint32_t n = 0;
        for (;;)
        {
            // May return n itself when neighbouring frames change cell; the fills are then empty.
            // When n has reached frames it returns frames, which ends the loop.
            const uint32_t entry = sameCellUntil(rowIn, columnIn, n, frames);
            std::fill(value + n, value + entry, outputValue);
            std::fill(trigger + n, trigger + entry, 0.0f);
            std::fill(gate + n, gate + entry, outputGate);
            if (entry == frames)
                return;
            // The indices must move before enter and the load below, since both use them. The
            // result is ignored because sameCellUntil has already found the change.
            address(rowIn[entry], columnIn[entry]);
            enter();
            // The word is read at entry only, so editing or disabling the current cell takes
            // effect the next time it is entered.
            const uint64_t word =
                cellOutputs[currentRow * columns + currentColumn].load(std::memory_order_relaxed);
            float triggered = 0.0f;
            outputValue = 0.0f;
            outputGate = 0.0f;
            if (word >> 32)
            {
                const uint32_t bits = uint32_t(word);
                std::memcpy(&outputValue, &bits, sizeof outputValue);
                outputGate = 1.0f;
                triggered = 1.0f;
            }
            value[entry] = outputValue;
            trigger[entry] = triggered;
            gate[entry] = outputGate;
            // The entry frame is already written, so the next run starts after it and its zero
            // fill limits the trigger to one frame.
            n = entry + 1;
        }
    }
    MIDIEventBuffer& out = getMIDIOut(0);
    for (uint32_t i = sameCellUntil(rowIn, columnIn, 0, frames); i < frames;
         i = sameCellUntil(rowIn, columnIn, i + 1, frames))
    {
        address(rowIn[i], columnIn[i]);
        if (soundingNote != -1)
        {
            // A note-on with velocity 0 is MIDI's other form of note-off. It goes out before the
            // new note, otherwise two neighbouring cells giving 60 would have the second note cut
            // off at its own start.
            out.push_back(makeMIDIEvent(MIDIStatus::NoteOn, uint8_t(soundingNote), 0, int32_t(i)));
            // Cleared so that entering a disabled cell leaves no note to end a second time.
            soundingNote = -1;
        }
        enter();
        const uint64_t word =
            cellOutputs[currentRow * columns + currentColumn].load(std::memory_order_relaxed);
        if (word >> 32)
        {
            soundingNote = int32_t(uint32_t(word));
            out.push_back(makeMIDIEvent(MIDIStatus::NoteOn, uint8_t(soundingNote), 127, int32_t(i)));
        }
    }
}

ContainedGUI* MatrixSequencer::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    // Without an installed factory there is no panel and the caller gets null.
    return factory ? factory->createModulePanel("MatrixSequencerGUI", *this, window) : nullptr;
}

} // namespace zentor
