/*
 * Copies the audio input to one selected output and silences the others. Parameter changes reach
 * the processing thread as atomic words, which process takes at the start of a block; program
 * changes in the block's MIDI come after them and so win. Both go through switchTo, which records
 * the output left in two ways: a mark for the path without fades and a pair of fade states for the
 * path with them. process then follows one of these paths for the whole block.
 */
#include "modules/switchers/AudioSwitchers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zentor
{

namespace
{

std::vector<std::string> outputChoices(int32_t count)
{
    std::vector<std::string> choices;
    const std::string word = translate("Output");
    for (int32_t k = 1; k <= count; ++k)
        choices.push_back(word + " " + std::to_string(k));
    return choices;
}

} // namespace

AudioSwitcherBase::AudioSwitcherBase(int32_t outputCount, bool stereoPairs, int32_t fadesParameterId)
    : SwitcherBase(outputCount), stereo(stereoPairs), fadesId(fadesParameterId)
{
    setTypeName("Audio Switcher");
    setName("Audio Switcher");
    const int32_t channels = stereo ? 2 : 1;
    addAudioInputs(channels);
    addMIDIInputs(1);
    addAudioOutputs(outputs * channels);
    addChoice(0, "Active Output", outputChoices(outputs)).decimals(0);
    const std::string mode = translate("Processing Mode Output");
    // Parameter ids 1 to outputs belong to the modes, with id 0 as the selection. fadesId has to
    // lie above them, since parameterUpdate tells the parameters apart by id alone.
    for (int32_t k = 1; k <= outputs; ++k)
        addNumber(k, mode + " " + std::to_string(k)).range(0, 2).step(1).decimals(0).control(GuiType::NoGui);
    addToggle(fadesId, "Use fade windows");
    leftMarks.assign(size_t(outputs), 0);
    fadeStates.assign(size_t(outputs), 0);
    fadePositions.assign(size_t(outputs), 0);
}

void AudioSwitcherBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == 0)
    {
        if (id == BuiltinParameter::ChannelsCreated)
        {
            bool on = false;
            if (Parameter* fades = getParameter(fadesId))
                fades->getValue(on);
            useFadeWindows.store(on, std::memory_order_relaxed);
        }
        requestSelection(activeOutput());
    }
    else if (id == fadesId)
    {
        bool on = false;
        if (parameter)
            parameter->getValue(on);
        // The setting is stored before the flag is released, so a process call that acquires the
        // flag also sees the new setting. Turning the toggle on ends running fades just as turning
        // it off does.
        useFadeWindows.store(on, std::memory_order_relaxed);
        fadesRequestedOff.store(true, std::memory_order_release);
    }
    else if (id >= 1 && id <= outputs)
        takeModeButton(id, parameter);
}

void AudioSwitcherBase::cancelFades()
{
    std::fill(fadeStates.begin(), fadeStates.end(), 0);
    std::fill(fadePositions.begin(), fadePositions.end(), 0u);
}

void AudioSwitcherBase::initialize()
{
    std::fill(leftMarks.begin(), leftMarks.end(), uint8_t(0));
    cancelFades();
}

// Running fades are dropped because their positions count into the fade table of the former
// settings. The selection itself stays.
void AudioSwitcherBase::postDSPInfoChanged()
{
    std::fill(leftMarks.begin(), leftMarks.end(), uint8_t(0));
    cancelFades();
}

void AudioSwitcherBase::switchTo(int32_t index)
{
    const int32_t k = bounded(index);
    previous = selected;
    leftMarks[size_t(previous)] = 1;
    selected = k;
    // Choosing the current output again starts no fade. Each output has its own state, 1 for in,
    // -1 for out and 0 for none, so a quick 0 to 1 to 2 leaves 0 and 1 fading out while 2 fades
    // in.
    if (k != previous)
    {
        fadeStates[size_t(k)] = 1;
        fadePositions[size_t(k)] = 0;
        fadeStates[size_t(previous)] = -1;
        fadePositions[size_t(previous)] = 0;
    }
    publishedSelection.store(k, std::memory_order_relaxed);
}

void AudioSwitcherBase::clearOutput(int32_t output, uint32_t frames, bool onlyConnected)
{
    const int32_t channels = stereo ? 2 : 1;
    for (int32_t c = 0; c < channels; ++c)
    {
        // Stereo channels lie in pairs: output 3 owns ports 6 and 7.
        const int32_t port = output * channels + c;
        if (!onlyConnected || isChannelConnected(ChannelDirectionOutput, port))
            std::memset(getSampleOut(port), 0, frames * sizeof(float));
    }
}

void AudioSwitcherBase::copyInput(int32_t output, uint32_t frames)
{
    const int32_t channels = stereo ? 2 : 1;
    for (int32_t c = 0; c < channels; ++c)
        std::memcpy(getSampleOut(output * channels + c), getSampleIn(c), frames * sizeof(float));
}

void AudioSwitcherBase::fadeOutput(int32_t output, uint32_t frames)
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t length = dsp.fadeLength;
    const double* table = dsp.fadeCurve;
    const uint32_t position = fadePositions[size_t(output)];
    const bool in = fadeStates[size_t(output)] > 0;
    const bool ends = !(position + frames < length);
    // The block that reaches the end stops one entry short of the table and finishes at exactly
    // full level or silence. With length 1024 and blocks of 256, the fourth block starts at 768,
    // takes 255 frames from the table and settles the last one directly. A length of 0 takes none.
    const uint32_t tableFrames = ends ? (length > position ? length - position - 1 : 0) : frames;
    const int32_t channels = stereo ? 2 : 1;
    for (int32_t c = 0; c < channels; ++c)
    {
        const float* x = getSampleIn(c);
        float* out = getSampleOut(output * channels + c);
        for (uint32_t n = 0; n < tableFrames; ++n)
        {
            // The two directions use complementary gains, so an output fading in and one fading
            // out at the same position add up to the input.
            const double gain = in ? table[position + n] : 1.0 - table[position + n];
            out[n] = float(gain * double(x[n]));
        }
        if (in)
            std::memcpy(out + tableFrames, x + tableFrames, (frames - tableFrames) * sizeof(float));
        else
            std::memset(out + tableFrames, 0, (frames - tableFrames) * sizeof(float));
    }
    if (ends)
    {
        fadeStates[size_t(output)] = 0;
        fadePositions[size_t(output)] = 0;
    }
    else
        fadePositions[size_t(output)] = position + frames;
}

void AudioSwitcherBase::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // Old fades end before the new selection is taken; the other way round, a switch requested in
    // the same block would lose its fade.
    if (fadesRequestedOff.exchange(false, std::memory_order_acquire))
        cancelFades();
    const int32_t requested = requestedSelection.exchange(-1, std::memory_order_acquire);
    if (requested >= 0)
        switchTo(requested);

    const CycleStamp stamp = getCurrentStamp();
    // A gap means cycles were skipped. With blocks of 256 and a last stamp of 1024, 1280 is on
    // time and 1536 asks for publication. ranBefore keeps the first block from counting as a gap.
    if (ranBefore && lastStamp + frames < stamp)
        requestPublication();
    ranBefore = true;
    lastStamp = stamp;

    bool programChanged = false;
    for (const MIDIEvent& event : getMIDIIn(0))
        if (statusKind(event) == MIDIStatus::ProgramChange)
        {
            // With 16 outputs, program 20 selects output index 4. The event's frame is not used:
            // the last program change decides for the whole block.
            switchTo(int32_t(event.data1) % outputs);
            programChanged = true;
        }
    if (programChanged)
        requestPublication();

    if (useFadeWindows.load(std::memory_order_relaxed))
    {
        for (int32_t i = 0; i < outputs; ++i)
        {
            // The fade test comes first because the selected output may itself still be fading in.
            if (fadeStates[size_t(i)] != 0)
                fadeOutput(i, frames);
            else if (i == selected)
                copyInput(i, frames);
            else
                clearOutput(i, frames, stereo);
        }
        return;
    }
    // Marks are served before the copy because switchTo also marks an output that is chosen again;
    // clearing it afterwards would wipe the block just copied. Marks set while fade windows were
    // on wait here until this path runs.
    for (int32_t i = 0; i < outputs; ++i)
        if (leftMarks[size_t(i)])
        {
            clearOutput(i, frames, false);
            leftMarks[size_t(i)] = 0;
        }
    copyInput(selected, frames);
    if (previous != selected)
        clearOutput(previous, frames, false);
}

// The 16 modes use ids 1 to 16, so the fade toggle follows at 17.
AudioSwitcher::AudioSwitcher() : AudioSwitcherBase(16, false, 17) {}

AudioSwitcher2::AudioSwitcher2(int outputCount, bool stereoPairs)
    : AudioSwitcherBase(outputCount, stereoPairs, 129)
{
}

void AudioSwitcher2::nameChannels()
{
    if (!stereo)
        return;
    nameInput(0, "Left Input");
    nameInput(1, "Right Input");
    const std::string output = translate("Output ");
    const std::string left = translate("Left"), right = translate("Right");
    char name[256];
    for (int32_t k = 0; k < outputs; ++k)
    {
        // Names are cut to the buffer, so a long translation is shortened rather than written past
        // its end.
        std::snprintf(name, sizeof(name), "%s %u %s", output.c_str(), unsigned(k + 1), left.c_str());
        setChannelName(ChannelDirectionOutput, 2 * k, name);
        std::snprintf(name, sizeof(name), "%s %u %s", output.c_str(), unsigned(k + 1), right.c_str());
        setChannelName(ChannelDirectionOutput, 2 * k + 1, name);
    }
}

} // namespace zentor
