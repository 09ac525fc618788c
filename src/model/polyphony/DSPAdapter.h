#pragma once
// A module that wraps one group and runs it under DSP settings of its own.
//
// One-sample mode: the group runs with a block size of 1, frame by frame
// through each outer block, so a cable loop inside it delays by one sample.
// Resampling mode: the group runs at the outer sample rate and block size
// times a factor; audio is converted with the speexdsp resampler and MIDI
// frame offsets are scaled. A factor whose rate or block the DSP settings do
// not accept (3 or 1.5 times 44100 Hz and 256 frames) is refused with a log
// line and the group runs at a factor of 1; the factor asked for is kept.
// Each MIDI list of a block holds at most kMIDIEventsPerBlock events; the
// rest are dropped and counted. Both run the group through its output
// connector, so a group without output channels is not run.
//
// To the patch the adapter shows the group's channels, name, type name,
// editor and geometries; parameters other than its own "Mode", "Randomize",
// "Mutate", "Open UI" and "Use fades" reach the group.

#include "foundation/Mutex.h"
#include "model/groups/GroupWrapperTrunel.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/polyphony/DSPAdapterModule.h"

#include <atomic>
#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace zentor
{

class TrunelGroup;

class DSPAdapter : public GroupWrapperTrunel, public DSPAdapterModule
{
public:
    static constexpr size_t kMIDIEventsPerBlock = 256;

    // `settings` are the DSP settings the group is to run with (copied).
    DSPAdapter(TrunelContext* context, TrunelGroup* group, const DSPInfo* settings, int32_t resampling,
               double factor);
    ~DSPAdapter() override;

    // The group while the adapter holds it; null once released.
    TrunelGroup* getWrappedGroup() override { return group; }
    // The settings the group runs with; replaced by every DSP or factor change.
    const DSPInfo& getInnerDSPInfo() override { return *innerSettings; }
    int32_t isResampling() const { return resampling; }
    bool usesSampleRateFactor() const override { return resampling != 0; }
    // The factor asked for, as saved.
    double getSampleRateFactor() const override { return factor; }
    // The factor the group runs at: the one asked for, or 1 when refused.
    double getRunningFactor() const { return runningFactor; }
    // Any thread: MIDI events dropped since the last call for want of room.
    uint64_t takeDroppedMIDIEvents() { return droppedMIDIEvents.exchange(0, std::memory_order_relaxed); }
    int32_t getResampleQuality() const { return resampleQuality; }

    // Resampling mode only: new inner settings and resamplers. GUI thread;
    // waits for the lock the processing thread only tries.
    void setSampleRateFactor(double value);
    // Hands the group back, reset to the outer settings; the adapter no
    // longer owns it.
    TrunelGroup* releaseWrappedGroup();

    // For tests and editors: the lock guarding a factor change.
    Mutex& getLock() { return lock; }

    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    // New outer settings: new inner settings, resamplers and a reset group.
    void postDSPInfoChanged() override;
    // Processing thread. Resampling mode only tries the lock; while a factor
    // change holds it the block is silent and carries no MIDI.
    void process() override;

protected:
    TrunelGroup* forwardedGroup() const override { return group; }

private:
    // Settings for the outer ones times the factor, or times 1 (logged) when
    // those are not accepted; sets runningFactor.
    DSPInfo* makeResampledSettings();
    // Room for kMIDIEventsPerBlock events in each list the adapter fills.
    void reserveMIDILists();
    void makeResamplingObjects();
    void destroyResamplingObjects();
    void resetGroupTo(DSPInfo* settings);
    // The audio output buffers as one array, for the one-sample run; made
    // whenever the channels are (re)built.
    void collectOutputPointers();
    void processOneSample();
    void processResampling();

    TrunelGroup* group;
    DSPInfo* innerSettings = nullptr;
    SpeexResamplerState_* inputResampler = nullptr;
    SpeexResamplerState_* outputResampler = nullptr;
    uint64_t innerPosition = 0;
    int32_t resampling;
    double factor;
    double runningFactor;
    std::atomic<uint64_t> droppedMIDIEvents{0};
    float* resampledBlock = nullptr;
    float** resampledInputs = nullptr;
    std::vector<MIDIEventBuffer> scaledMIDI;
    std::vector<float*> outputPointers;
    Mutex lock;
    int32_t resampleQuality = 4;
};

} // namespace zentor
