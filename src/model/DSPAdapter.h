#pragma once
// A module that wraps one group and runs it under DSP settings of its own.
//
// One-sample mode: the group runs with a block size of 1, frame by frame
// through each outer block, so a cable loop inside it delays by one sample.
// Resampling mode: the group runs at the outer sample rate and block size
// times a factor; audio is converted with the speexdsp resampler and MIDI
// frame offsets are scaled. Both run the group through its output
// connector, so a group without output channels is not run.
//
// To the patch the adapter shows the group's channels, name, type name,
// editor and geometries; parameters other than its own "Mode", "Randomize",
// "Mutate", "Open UI" and "Use fades" reach the group.

#include "foundation/Mutex.h"
#include "model/DSPAdapterModule.h"
#include "model/GroupWrapperTrunel.h"
#include "model/MIDIEventBuffer.h"

#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace zentor
{

class TrunelGroup;

class DSPAdapter : public GroupWrapperTrunel, public DSPAdapterModule
{
public:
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
    double getSampleRateFactor() const override { return factor; }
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
    DSPInfo* makeResampledSettings() const;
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
    float* resampledBlock = nullptr;
    float** resampledInputs = nullptr;
    std::vector<MIDIEventBuffer> scaledMIDI;
    std::vector<float*> outputPointers;
    Mutex lock;
    int32_t resampleQuality = 4;
};

} // namespace zentor
