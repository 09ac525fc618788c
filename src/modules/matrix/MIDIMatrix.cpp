#include "modules/matrix/MIDIMatrix.h"

#include "model/Parameter.h"

namespace zentor
{

namespace
{

bool isPedal(const MIDIEvent& event)
{
    return (event.status & 0xF0) == 0xB0 && (event.data1 & 0x7F) == 64;
}

} // namespace

MIDICrosspointMatrix::MIDICrosspointMatrix(int32_t matrixSize, bool alwaysTrackPedalsWithNotes)
    : Matrix2(matrixSize, false), pedalsWithNotes(alwaysTrackPedalsWithNotes)
{
    setTypeName("MIDI Matrix");
    setName("MIDI Matrix");
    addMIDIInputs(size);
    addMIDIOutputs(size);
    addToggle(crosspoints, "Close MIDI Notes");
    addToggle(crosspoints + 1, "Close Sustain Pedal");
}

void MIDICrosspointMatrix::initialize()
{
    Matrix2::initialize();
    previous.assign(size_t(crosspoints), 0);
    sustain.assign(size_t(crosspoints), 0);
    if (monitors.size() != size_t(crosspoints))
    {
        monitors.clear();
        monitors.reserve(size_t(crosspoints));
        for (int32_t k = 0; k < crosspoints; ++k)
            monitors.push_back(std::make_unique<MIDINoteMonitor>(true));
    }
    for (auto& monitor : monitors)
        monitor->clear();
    forgetNotesRequested.store(false, std::memory_order_relaxed);
    forgetPedalsRequested.store(false, std::memory_order_relaxed);
}

void MIDICrosspointMatrix::parameterUpdate(int32_t id, Parameter* parameter)
{
    Matrix2::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        // Each input's crosspoint may release into an output in one block.
        for (int32_t k = 0; k < size; ++k)
            getMIDIOut(k).reserve(64 + size_t(size) * MIDINoteMonitor::kReleaseRoom);
        for (int32_t k = 0; k < crosspoints && size_t(k) < previous.size(); ++k)
            previous[size_t(k)] = cell(k / size, k % size);
        bool notes = false, pedals = false;
        if (Parameter* flag = getParameter(closeNotesParameterId()))
            flag->getValue(notes);
        if (Parameter* flag = getParameter(closeSustainParameterId()))
            flag->getValue(pedals);
        closeNotes.store(notes, std::memory_order_relaxed);
        closeSustain.store(pedals, std::memory_order_relaxed);
    }
    else if (id == closeNotesParameterId() || id == closeSustainParameterId())
    {
        bool on = false;
        if (parameter)
            parameter->getValue(on);
        const bool notes = id == closeNotesParameterId();
        // The flag goes first: a block that takes the request sees the flag
        // off, so nothing is tracked after the emptying.
        (notes ? closeNotes : closeSustain).store(on, std::memory_order_release);
        if (!on)
            (notes ? forgetNotesRequested : forgetPedalsRequested).store(true, std::memory_order_release);
    }
}

void MIDICrosspointMatrix::carryOutRequests()
{
    if (forgetNotesRequested.exchange(false, std::memory_order_acquire))
        for (auto& monitor : monitors)
            monitor->clear();
    if (forgetPedalsRequested.exchange(false, std::memory_order_acquire))
        for (uint16_t& bits : sustain)
            bits = 0;
}

size_t MIDICrosspointMatrix::soundingNotes(int32_t input, int32_t output) const
{
    return monitors.empty() ? 0 : monitors[index(input, output)]->size();
}

void MIDICrosspointMatrix::process()
{
    carryOutRequests();
    const bool notes = closeNotes.load(std::memory_order_acquire);
    const bool pedals = closeSustain.load(std::memory_order_acquire);
    const bool trackPedals = pedals || (pedalsWithNotes && notes);
    for (int32_t i = 0; i < size; ++i)
    {
        const MIDIEventBuffer& in = getMIDIIn(i);
        for (int32_t j = 0; j < size; ++j)
        {
            const size_t k = index(i, j);
            const int32_t value = cell(i, j);
            MIDIEventBuffer& out = getMIDIOut(j);
            if (value != 0)
            {
                for (const MIDIEvent& event : in)
                {
                    if (trackPedals && isPedal(event))
                    {
                        const uint16_t bit = uint16_t(1u << (event.status & 0x0F));
                        if ((event.data2 & 0x7F) >= 64)
                            sustain[k] = uint16_t(sustain[k] | bit);
                        else
                            sustain[k] = uint16_t(sustain[k] & ~bit);
                    }
                    out.push_back(event);
                }
                if (notes)
                    monitors[k]->trackEvents(in);
            }
            else if (previous[k] != 0)
            {
                if (notes)
                    monitors[k]->releaseAll(out, 0);
                if (pedals)
                    for (int channel = 0; channel < 16; ++channel)
                        if (sustain[k] & (1u << channel))
                            out.push_back(makeMIDIEvent(uint8_t(0xB0 | channel), 64, 0, 0));
                sustain[k] = 0;
            }
            previous[k] = value;
        }
    }
}

MIDIMatrix::MIDIMatrix() : MIDICrosspointMatrix(8, false) {}

MIDIMatrix2::MIDIMatrix2(int matrixSize) : MIDICrosspointMatrix(matrixSize, true) {}

} // namespace zentor
