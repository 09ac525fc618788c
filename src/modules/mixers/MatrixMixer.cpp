/*
 * Adds each input, weighted by its cell, into cleared output blocks. A parameter change stores the
 * cell's target, raises its flag and bumps a shared count; at the next block process calls
 * takeTargets, which turns flagged cells into ramps, and then mixCell for each cell and channel.
 * Only targets, changed and changes carry a new gain from one thread to the other.
 */
#include "modules/mixers/MatrixMixer.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/common/GainParameter.h"
#include "modules/mixers/MixerRamps.h"

#include <cmath>
#include <cstring>
#include <string>

namespace zentor
{

MatrixMixer::MatrixMixer(unsigned int size, bool stereo)
    : size(size), stereo(stereo), cells(size_t(size) * size),
      targets(new std::atomic<double>[size_t(size) * size]),
      changed(new std::atomic<bool>[size_t(size) * size])
{
    setTypeName("Matrix Mixer");
    setName("Matrix Mixer");
    const int32_t ports = int32_t(stereo ? 2 * size : size);
    addAudioInputs(ports);
    addAudioOutputs(ports);
    for (unsigned int i = 0; i < size; ++i)
        for (unsigned int j = 0; j < size; ++j)
        {
            // Stereo doubles the ports but not the cells: size 4 gives 8 ports and 16 gains.
            // Zero-based input 2 to output 1 is cell 9, which is also its parameter id.
            const size_t cell = size_t(i) * size + j;
            targets[cell].store(0.0, std::memory_order_relaxed);
            changed[cell].store(false, std::memory_order_relaxed);
            const std::string name = " In " + std::to_string(i + 1) + " Out " + std::to_string(j + 1);
            gainParameter(addNumber(int32_t(j + i * size), name), 0.01).control(GuiType::Knob);
        }
}

MatrixMixer::~MatrixMixer() = default;

void MatrixMixer::initialize()
{
    rampLength = gainRampLength(getDSPInfo()->sampleRate);
}

void MatrixMixer::postDSPInfoChanged()
{
    rampLength = gainRampLength(getDSPInfo()->sampleRate);
}

ContainedGUI* MatrixMixer::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("MatrixMixerGUI", *this, window) : nullptr;
}

void MatrixMixer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const int32_t cellCount = int32_t(size * size);
    // The value is stored before the flag is released, so whoever acquires the flag reads this
    // value or a newer one. A missing parameter hands over 0.
    auto handOver = [this](int32_t cell)
    {
        double value = 0.0;
        if (Parameter* p = getParameter(cell))
            p->getValue(value);
        targets[size_t(cell)].store(value, std::memory_order_relaxed);
        changed[size_t(cell)].store(true, std::memory_order_release);
    };
    if (id == BuiltinParameter::ChannelsCreated)
        for (int32_t cell = 0; cell < cellCount; ++cell)
            handOver(cell);
    else if (id >= 0 && id < cellCount)
        handOver(id);
    else
        return;
    // Raised after the flags, so a reader that sees the new count also sees the flags it stands
    // for. Counting first could let takeTargets note the change as seen and miss its cell.
    changes.fetch_add(1, std::memory_order_release);
}

void MatrixMixer::takeTargets()
{
    const uint32_t now = changes.load(std::memory_order_acquire);
    if (now == seenChanges)
        return;
    seenChanges = now;
    // The flag is cleared before the target is read, so a value stored in between raises it again
    // and is taken later rather than lost.
    for (size_t k = 0; k < cells.size(); ++k)
        if (changed[k].exchange(false, std::memory_order_acquire))
        {
            Cell& cell = cells[k];
            cell.target = targets[k].load(std::memory_order_relaxed);
            // A ramp cut off halfway starts afresh from the gain reached: from 0.5 to 1.0 over 256
            // samples each step is 0.5 / 256, about 0.00195.
            cell.step = (cell.target - cell.current) / rampLength;
            cell.countdown = rampLength;
            cell.ramping = true;
        }
}

void MatrixMixer::mixCell(Cell& cell, const float* in, float* out, uint32_t frames, bool lastChannel)
{
    // A stereo cell runs its ramp over both channels; the second one moves it on.
    uint32_t f = 0;
    if (cell.ramping)
    {
        const uint32_t m = cell.countdown > 0 ? std::min(uint32_t(cell.countdown), frames) : 0;
        float g = float(cell.current);
        const float step = float(cell.step);
        for (; f < m; ++f)
        {
            out[f] += g * in[f];
            g += step;
        }
        if (!lastChannel)
        {
            // The right channel repeats the same frames; past the ramp, the target.
            for (; f < frames; ++f)
                out[f] += float(double(in[f]) * cell.target);
            return;
        }
        cell.countdown -= int32_t(m);
        cell.current = g;
        if (cell.countdown > 0)
            return;
        cell.ramping = false;
        cell.step = 0.0;
        // Adding float steps drifts a little, so the exact target is put in; a cell faded to zero
        // then passes the test for 0.0 below and costs no more work.
        cell.current = cell.target;
    }
    const double g = cell.current;
    if (g == 0.0)
        return;
    for (; f < frames; ++f)
        out[f] += float(double(in[f]) * g);
}

void MatrixMixer::process()
{
    takeTargets();
    const uint32_t frames = getDSPInfo()->blockSize;
    const int32_t ports = int32_t(stereo ? 2 * size : size);
    // mixCell only adds, so the outputs start from zero, and none may share memory with an input,
    // which would be wiped before it is read.
    for (int32_t j = 0; j < ports; ++j)
        std::memset(getSampleOut(j), 0, frames * sizeof(float));
    for (unsigned int i = 0; i < size; ++i)
        for (unsigned int j = 0; j < size; ++j)
        {
            Cell& cell = cells[size_t(i) * size + j];
            if (!stereo)
                mixCell(cell, getSampleIn(int32_t(i)), getSampleOut(int32_t(j)), frames, true);
            else
            {
                mixCell(cell, getSampleIn(int32_t(2 * i)), getSampleOut(int32_t(2 * j)), frames, false);
                mixCell(cell, getSampleIn(int32_t(2 * i + 1)), getSampleOut(int32_t(2 * j + 1)), frames,
                        true);
            }
        }
}

} // namespace zentor
