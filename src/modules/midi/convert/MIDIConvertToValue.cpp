/*
 * Turns matching MIDI messages into a target value and lets a one-pole smoother follow it frame by
 * frame. Parameters reach process through atomic mirrors, some bound directly and some written by
 * parameterUpdate because a change there needs more work. Learning runs the other way: process
 * updates the mirrors at once and posts a command, and handleCommand then brings the parameters
 * into line with them. A flag held during that step keeps the parameter change from wiping the
 * value just learned.
 */
#include "modules/midi/convert/MIDIConvertToValue.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace zentor
{

namespace
{

constexpr char kLearnedCommand[] = "MIDIToValue_learned";

// The texts are only what is shown. The channel texts run from "1" to "16", while process and
// learnFrom work with the status byte's low four bits, 0 to 15.
std::vector<std::string> numberTexts(int first, int count)
{
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k)
        texts.push_back(std::to_string(first + k));
    return texts;
}

} // namespace

MIDIToValue::MIDIToValue()
{
    setTypeName("MIDI To Value");
    setName("MIDI To Value");
    addMIDIInputs(1);
    addAudioOutputs(1);
    addChoice(ParameterCC, "CC #", numberTexts(0, 128)).control(GuiType::Slider).mirror(ccNumber);
    // No direct mirror here or on the smoothing: parameterUpdate handles both, since switching
    // notes off also resets the target and a new time needs a new coefficient.
    addToggle(ParameterUseNotes, "Use Notes");
    addChoice(ParameterChannel, "Channel #", numberTexts(1, 16)).control(GuiType::Slider).mirror(channel);
    addNumber(ParameterSmoothing, "Smoothing")
        .range(1, 60000)
        .step(0.01)
        .decimals(3)
        .unit("ms")
        .defaultValue(500);
    addToggle(ParameterLearn, "Learn").mirror(learn).parameter().setStrictBool(true);
}

void MIDIToValue::nameChannels()
{
    nameOutput(0, "Value Output [0, 1]");
}

// Finds the c for which c to the power of frames is 0.01, so that 1% of a step is left after the
// smoothing time. With 500 ms at 48000 Hz that is 24000 frames and c is about 0.999808. Without
// DSP info the old coefficient stays until postDSPInfoChanged calls again.
void MIDIToValue::computeCoefficient()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // Below the range (or no number) the smoother would not settle.
    float ms = smoothingMs.load(std::memory_order_relaxed);
    // The negated test also catches NaN, which a plain "ms < 1" would let through.
    if (!(ms >= 1.0f))
        ms = 1.0f;
    const double frames = double(ms) * dsp->sampleRate / 1000.0;
    coefficient.store(float(std::exp(std::log(0.01) / frames)), std::memory_order_relaxed);
}

void MIDIToValue::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    auto read = [this](int32_t which, auto& out)
    {
        if (Parameter* p = getParameter(which))
            p->getValue(out);
    };
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterUseNotes)
    {
        bool on = false;
        read(ParameterUseNotes, on);
        useNotes.store(on, std::memory_order_relaxed);
        // Requested only when a user switches notes off. On creation there is nothing to reset,
        // and after a learn process may already hold the learned controller's value as its target.
        if (!all && !on && !applyingLearn)
            targetResetRequested.store(true, std::memory_order_release);
    }
    if (all || id == ParameterSmoothing)
    {
        float ms = 500.0f;
        read(ParameterSmoothing, ms);
        smoothingMs.store(ms, std::memory_order_relaxed);
        computeCoefficient();
    }
}

void MIDIToValue::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    computeCoefficient();
}

// Expects a control change or a note-on, the two kinds process lets through. Writing the mirrors
// here lets the same event go on to pass the channel and controller tests, so the learned
// controller's message also sets the first value. Clearing learn at once keeps the block's next
// event from being learned too.
void MIDIToValue::learnFrom(const MIDIEvent& event)
{
    const bool notes = statusKind(event) == MIDIStatus::NoteOn;
    const int controller = event.data1 & 0x7F;
    const int learnedChannel = event.status & 0x0F;
    useNotes.store(notes, std::memory_order_relaxed);
    if (!notes)
        ccNumber.store(controller, std::memory_order_relaxed);
    channel.store(learnedChannel, std::memory_order_relaxed);
    learn.store(false, std::memory_order_relaxed);
    // The parameters are the GUI thread's: it sets and announces them.
    char argument[32];
    // handleCommand parses this same layout, so both must change together. Controller 74 with
    // channel bits 2 gives "0 74 2".
    std::snprintf(argument, sizeof(argument), "%d %d %d", notes ? 1 : 0, controller, learnedChannel);
    postCommand(kLearnedCommand, argument);
}

bool MIDIToValue::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kLearnedCommand)
        return Trunel::handleCommand(command, argument);
    int notes = 0, controller = 0, learnedChannel = 0;
    // Fewer than three numbers leave every parameter as it was.
    if (std::sscanf(argument.c_str(), "%d %d %d", &notes, &controller, &learnedChannel) != 3)
        return false;
    applyingLearn = true;
    auto set = [this](int32_t id, auto value)
    {
        Parameter* p = getParameter(id);
        // The type of the value picks the setter, so toggles must be passed as bool and choices as
        // int32_t.
        if constexpr (std::is_same_v<decltype(value), bool>)
            setParameterBool(p, value);
        else
            setParameterInt(p, value);
        fireParameterUpdate(p, true);
    };
    set(ParameterUseNotes, notes != 0);
    // For a learned note the second number is the note, not a controller, so the "CC #" parameter
    // keeps its setting.
    if (notes == 0)
        set(ParameterCC, int32_t(controller));
    set(ParameterChannel, int32_t(learnedChannel));
    set(ParameterLearn, false);
    applyingLearn = false;
    return true;
}

void MIDIToValue::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    float* out = getSampleOut(0);
    const float c = coefficient.load(std::memory_order_relaxed);
    // The two weights add up to 1, so the output settles on the target itself and not on a scaled
    // copy of it.
    const float rest = 1.0f - c;
    // The exchange uses up the request, and only the target drops to 0: the output glides down
    // instead of jumping.
    if (targetResetRequested.exchange(false, std::memory_order_acquire))
        target = 0.0f;

    uint32_t position = 0;
    auto fillTo = [&](uint32_t end)
    {
        for (; position < end; ++position)
        {
            current = c * current + rest * target;
            out[position] = current;
        }
    };

    for (const MIDIEvent& event : getMIDIIn(0))
    {
        const int kind = statusKind(event);
        if (kind != MIDIStatus::ControlChange && kind != MIDIStatus::NoteOn)
            continue;
        // Comes before the channel test, so a learn can catch a message from a channel other than
        // the current one.
        if (learn.load(std::memory_order_relaxed))
            learnFrom(event);
        if ((event.status & 0x0F) != channel.load(std::memory_order_relaxed))
            continue;
        float value = 0.0f;
        if (useNotes.load(std::memory_order_relaxed))
        {
            // A note-on with velocity 0 is a release and must not move the value. Otherwise the
            // note number counts, not the velocity: note 60 gives about 0.472.
            if (kind != MIDIStatus::NoteOn || (event.data2 & 0x7F) == 0)
                continue;
            value = float(event.data1 & 0x7F) * (1.0f / 127.0f);
        }
        else
        {
            if (kind != MIDIStatus::ControlChange ||
                (event.data1 & 0x7F) != ccNumber.load(std::memory_order_relaxed))
                continue;
            value = float(event.data2 & 0x7F) * (1.0f / 127.0f);
        }
        // Set before the fill, so with events at frames 100 and 300 of a 512-frame block, frames 0
        // to 99 head for the first value and 100 to 511 for the second.
        target = value;
        // An offset past the block changes only the target.
        fillTo(uint32_t(clampTo<int32_t>(event.frame, 0, int32_t(frames))));
    }
    fillTo(frames);
    // A decay towards 0 would otherwise creep into denormal numbers, which are slow to compute
    // with on many processors.
    if (std::fabs(current) < 1e-10f)
        current = 0.0f;
}

} // namespace zentor
