// 1000 "Note Extractor"s at 48000 Hz through the pull path, in blocks of 64
// and 256 frames, all fed by one MIDI source that sends a note-on at a
// quarter of every block and a note-off at three quarters (notes and
// velocities alternating, so the glide and the amplitude ramp run), against
// a plain loop doing the same event handling, ramps and four outputs over
// 1000 voices of plain fields in the same run.
// Counters (medians over stretches of blocks): "ns_per_sample" per voice and
// frame, "loop_ns_per_sample" and "ratio_to_loop".
// "idle_ns_per_block" and "idle_ratio_to_loop": as many modules of the same
// channels and cables that do nothing, pulled alike against the same loop
// (the pull path's share).

#include "BenchModules.h"
#include "FamilyBenchRig.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/LookupTables.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kVoices = 1000;
constexpr int kSampleRate = 48000;
constexpr int kBlocksPerStretch = 40;

// The two messages of a block: note and velocity alternate block by block.
struct BlockEvents
{
    MIDIEvent on, off;
};

BlockEvents eventsOf(uint64_t block, int blockSize)
{
    const bool even = block % 2 == 0;
    return {makeMIDIEvent(0x90, even ? 60 : 67, even ? 100 : 60, blockSize / 4),
            makeMIDIEvent(0x80, even ? 60 : 67, 0, 3 * blockSize / 4)};
}

class NoteSource : public Trunel
{
public:
    NoteSource() { setChannelCount(ChannelDirectionOutput, ChannelKindMIDI, 1); }
    void process() override
    {
        const int blockSize = int(getDSPInfo()->blockSize);
        const BlockEvents events = eventsOf(getCurrentStamp() / uint64_t(blockSize), blockSize);
        getMIDIOut(0).push_back(events.on);
        getMIDIOut(0).push_back(events.off);
    }
};

// The voice on plain fields: "Always Steal", a glide of 1 ms, the amplitude
// ramp over the fade length, four outputs.
class PlainVoiceLoop
{
public:
    PlainVoiceLoop(int blockSize, int glideFrames, int fadeLength)
        : blockSize(blockSize), glide(glideFrames), fade(fadeLength), voices(kVoices)
    {
        for (Voice& voice : voices)
            for (std::vector<float>& out : voice.outputs)
                out.assign(size_t(blockSize), 0.0f);
    }

    void runBlock()
    {
        const BlockEvents events = eventsOf(block++, blockSize);
        for (Voice& voice : voices)
        {
            uint32_t position = 0;
            for (const MIDIEvent* event : {&events.on, &events.off})
            {
                span(voice, position, uint32_t(event->frame) - position);
                position = uint32_t(event->frame);
                handle(voice, *event);
            }
            span(voice, position, uint32_t(blockSize) - position);
            benchmark::DoNotOptimize(voice.outputs[0].data());
        }
        benchmark::ClobberMemory();
    }

private:
    struct Voice
    {
        float currentFrequency = 7.943f, targetFrequency = 0.0f, frequencyStep = 0.0f;
        bool frequencyRising = false;
        float currentAmplitude = 0.0f, targetAmplitude = 0.0f, amplitudeStep = 0.0f;
        bool amplitudeRising = false;
        float gate = 0.0f, trigger = 0.0f, bend = 1.0f;
        std::vector<float> outputs[4];
    };

    void handle(Voice& voice, const MIDIEvent& event)
    {
        if ((event.status & 0xF0) != 0x90)
        {
            voice.gate = 0.0f;
            return;
        }
        voice.gate = 1.0f;
        voice.targetAmplitude = float(event.data2) * 0.007874016f;
        voice.amplitudeRising = voice.targetAmplitude > voice.currentAmplitude;
        voice.amplitudeStep = (voice.targetAmplitude - voice.currentAmplitude) / float(fade);
        voice.targetFrequency = noteFrequency(event.data1);
        voice.frequencyRising = voice.targetFrequency > voice.currentFrequency;
        voice.frequencyStep = (voice.targetFrequency - voice.currentFrequency) / float(glide);
        // Every note takes over with a retrigger.
        voice.trigger = 1.0f;
    }

    static void span(Voice& voice, uint32_t from, uint32_t count)
    {
        if (count == 0)
            return;
        float* frequency = voice.outputs[0].data() + from;
        float* amplitude = voice.outputs[1].data() + from;
        if (voice.frequencyStep != 0.0f || voice.amplitudeStep != 0.0f)
            for (uint32_t i = 0; i < count; ++i)
            {
                voice.currentAmplitude += voice.amplitudeStep;
                if (voice.amplitudeRising ? voice.currentAmplitude >= voice.targetAmplitude
                                          : voice.currentAmplitude <= voice.targetAmplitude)
                {
                    voice.currentAmplitude = voice.targetAmplitude;
                    voice.amplitudeStep = 0.0f;
                }
                voice.currentFrequency += voice.frequencyStep;
                if (voice.frequencyRising ? voice.currentFrequency >= voice.targetFrequency
                                          : voice.currentFrequency <= voice.targetFrequency)
                {
                    voice.currentFrequency = voice.targetFrequency;
                    voice.frequencyStep = 0.0f;
                }
                frequency[i] = voice.currentFrequency * voice.bend;
                amplitude[i] = voice.currentAmplitude;
            }
        else
        {
            std::fill_n(frequency, count, voice.currentFrequency * voice.bend);
            std::fill_n(amplitude, count, voice.currentAmplitude);
        }
        std::fill_n(voice.outputs[2].data() + from, count, voice.gate);
        float* trigger = voice.outputs[3].data() + from;
        std::fill_n(trigger, count, 0.0f);
        trigger[0] = voice.trigger;
        voice.trigger = 0.0f;
    }

    int blockSize;
    int glide;
    int fade;
    uint64_t block = 0;
    std::vector<Voice> voices;
};

void thousandNoteExtractors(benchmark::State& state)
{
    const int blockSize = int(state.range(0));
    bench::FamilyRig<> rig(kSampleRate, blockSize);
    auto& [quiet, dsp, context, factory, descriptions] = rig;
    buildStartupTables();
    NoteSource source;
    source.init(&context, &dsp);
    source.getMIDIOut(0).reserve(8);
    std::vector<std::unique_ptr<Trunel>> modules =
        rig.makeCabled("com.zentor.MIDINoteExtractor", kVoices, source);
    PlainVoiceLoop loop(blockSize, int(dsp.sampleRate / 1000.0), int(dsp.fadeLength));
    std::vector<std::unique_ptr<Trunel>> idle = bench::makeIdleAudioLike(modules, &context, &dsp);
    bench::timeAgainstLoopAndIdle(state, modules, idle, loop, kBlocksPerStretch, blockSize);
    modules.clear();
}

BENCHMARK(thousandNoteExtractors)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21)
    ->UseRealTime();

} // namespace
