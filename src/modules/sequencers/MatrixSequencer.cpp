#include "modules/sequencers/MatrixSequencer.h"

#include "engine/DSPInfo.h"
#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/TextConversions.h"
#include "model/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace zentor
{

MatrixSequencer::MatrixSequencer(unsigned int rowCount, unsigned int columnCount, unsigned int kind)
    : rows(std::max(rowCount, 1u)), columns(std::max(columnCount, 1u)),
      variant(kind == VariantMIDI ? 1u : 0u), cells(new Cell[size_t(rows) * columns])
{
    setTypeName("Matrix Sequencer");
    setName("Matrix Sequencer");
    addAudioInputs(2);
    if (variant == VariantValue)
    {
        addAudioOutputs(3);
        addNumber(ParameterMinimum, "Min Value")
            .range(-double(FLT_MAX), double(FLT_MAX))
            .step(0.01)
            .decimals(3)
            .defaultValue(0.0)
            .control(GuiType::Textbox);
        addNumber(ParameterMaximum, "Max Value")
            .range(-double(FLT_MAX), double(FLT_MAX))
            .step(0.01)
            .decimals(3)
            .defaultValue(1.0)
            .control(GuiType::Textbox);
    }
    else
    {
        addMIDIOutputs(1);
        addNumber(ParameterMinimum, "Min Note")
            .range(0.0, 127.0)
            .step(0.01)
            .decimals(0)
            .defaultValue(0.0)
            .control(GuiType::Textbox);
        addNumber(ParameterMaximum, "Max Note")
            .range(0.0, 127.0)
            .step(0.01)
            .decimals(0)
            .defaultValue(127.0)
            .control(GuiType::Textbox);
        maximum.store(127.0, std::memory_order_relaxed);
    }
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            char name[32];
            std::snprintf(name, sizeof name, "R%u C%u", r + 1, c + 1);
            const int32_t b = enableId(r, c);
            addToggle(b, std::string(name) + " Enable").defaultValue(true);
            addNumber(b + 1, std::string(name) + " Value")
                .range(0.0, 1.0)
                .step(0.01)
                .decimals(3)
                .defaultValue(0.5)
                .control(GuiType::Knob);
            addToggle(b + 2, std::string(name) + " Active Pos").control(GuiType::Led);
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
    const auto number = [this](int32_t parameterId)
    {
        double value = 0.0;
        if (Parameter* p = getParameter(parameterId))
            p->getValue(value);
        return value;
    };
    const auto on = [this](int32_t parameterId)
    {
        bool value = false;
        if (Parameter* p = getParameter(parameterId))
            p->getValue(value);
        return value;
    };
    if (id == BuiltinParameter::ChannelsCreated)
    {
        minimum.store(number(ParameterMinimum), std::memory_order_relaxed);
        maximum.store(number(ParameterMaximum), std::memory_order_relaxed);
        for (uint32_t n = 0; n < rows * columns; ++n)
        {
            const int32_t b = kFirstCellParameterId + int32_t(n) * kParametersPerCell;
            cells[n].enabled.store(on(b), std::memory_order_relaxed);
            cells[n].value.store(number(b + 1), std::memory_order_relaxed);
        }
        return;
    }
    if (id == ParameterMinimum)
        minimum.store(number(id), std::memory_order_relaxed);
    else if (id == ParameterMaximum)
        maximum.store(number(id), std::memory_order_relaxed);
    else if (id >= kFirstCellParameterId)
    {
        const uint32_t n = uint32_t(id - kFirstCellParameterId) / kParametersPerCell;
        if (n >= rows * columns)
            return;
        const int32_t slot = (id - kFirstCellParameterId) % kParametersPerCell;
        if (slot == 0)
            cells[n].enabled.store(on(id), std::memory_order_relaxed);
        else if (slot == 1)
            cells[n].value.store(number(id), std::memory_order_relaxed);
    }
}

double MatrixSequencer::scaled(const Cell& cell) const
{
    const double low = minimum.load(std::memory_order_relaxed);
    const double high = maximum.load(std::memory_order_relaxed);
    return low + (high - low) * cell.value.load(std::memory_order_relaxed);
}

void MatrixSequencer::getDisplayValue(Parameter* parameter, std::string& out)
{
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
    const double m = low + (maximum.load(std::memory_order_relaxed) - low) * v;
    if (variant == VariantValue)
        out = doubleToString(m, true);
    else
        out = noteName(int(std::clamp(std::trunc(m), 0.0, 127.0)));
}

void MatrixSequencer::enter()
{
    addressed.store(enableId(currentRow, currentColumn) + 2, std::memory_order_release);
    if (!publicationPosted.load(std::memory_order_relaxed) &&
        !publicationPosted.exchange(true, std::memory_order_acq_rel))
        postCommand(kPublishActiveCommand, "");
}

bool MatrixSequencer::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kPublishActiveCommand)
        return Trunel::handleCommand(command, argument);
    publicationPosted.store(false, std::memory_order_release);
    const int32_t now = addressed.load(std::memory_order_acquire);
    if (now == activeParameter)
        return true;
    if (Parameter* previous = activeParameter >= 0 ? getParameter(activeParameter) : nullptr)
    {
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

void MatrixSequencer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* rowIn = getSampleIn(0);
    const float* columnIn = getSampleIn(1);
    if (variant == VariantValue)
    {
        float* value = getSampleOut(0);
        float* trigger = getSampleOut(1);
        float* gate = getSampleOut(2);
        for (uint32_t i = 0; i < frames; ++i)
        {
            float triggered = 0.0f;
            if (address(rowIn[i], columnIn[i]))
            {
                enter();
                const Cell& cell = cells[currentRow * columns + currentColumn];
                outputValue = 0.0f;
                outputGate = 0.0f;
                if (cell.enabled.load(std::memory_order_relaxed))
                {
                    outputValue = float(scaled(cell));
                    outputGate = 1.0f;
                    triggered = 1.0f;
                }
            }
            value[i] = outputValue;
            trigger[i] = triggered;
            gate[i] = outputGate;
        }
        return;
    }
    MIDIEventBuffer& out = getMIDIOut(0);
    for (uint32_t i = 0; i < frames; ++i)
    {
        if (!address(rowIn[i], columnIn[i]))
            continue;
        if (soundingNote != -1)
        {
            out.push_back(makeMIDIEvent(0x90, uint8_t(soundingNote), 0, int32_t(i)));
            soundingNote = -1;
        }
        enter();
        const Cell& cell = cells[currentRow * columns + currentColumn];
        if (cell.enabled.load(std::memory_order_relaxed))
        {
            const double m = scaled(cell);
            const double note = std::isfinite(m) ? std::clamp(std::trunc(m), 0.0, 127.0) : 0.0;
            soundingNote = int32_t(note);
            out.push_back(makeMIDIEvent(0x90, uint8_t(soundingNote), 127, int32_t(i)));
        }
    }
}

} // namespace zentor
