/*
 * Copies each input block to the matching output and feeds that copy to one peak record per
 * channel. The records are allocated in initialize; before that, process still passes the audio on
 * and getChannelMeter returns null, so readers must test the pointer.
 */
#include "modules/monitors/AudioLevelMeter.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"

#include <algorithm>

namespace zentor
{

AudioLevelMeter::AudioLevelMeter()
{
    setTypeId("com.zentor.AudioLevelMeter");
    setTypeName("Level Meter");
    setName("Level Meter");
    addAudioInputs(channels);
    addAudioOutputs(channels);
    setCapabilityFlags(getCapabilityFlags() &
                       ~(TrunelFlags::MidiLearn | TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void AudioLevelMeter::initialize()
{
    // A repeated call keeps the existing array, so pointers already handed out by getChannelMeter
    // stay valid.
    if (!meters)
        meters = std::make_unique<PeakMeterState[]>(channels);
}

PeakMeterState* AudioLevelMeter::getChannelMeter(int32_t index) const
{
    if (!meters || index < 0 || index >= channels)
        return nullptr;
    return &meters[size_t(index)];
}

void AudioLevelMeter::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    for (int32_t i = 0; i < channels; ++i)
    {
        float* out = getSampleOut(i);
        std::copy_n(getSampleIn(i), frames, out);
        if (meters)
            meters[size_t(i)].update(out, int(frames), dsp.sampleRate, dsp.blockSeconds);
    }
}

ContainedGUI* AudioLevelMeter::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    // With no factory installed the caller gets null and no panel.
    return factory ? factory->createModulePanel("AudioLevelMeterGUI", *this, window) : nullptr;
}

} // namespace zentor
