#pragma once
// A twelve-slot drum sampler: slot k (C = 0 .. B = 11) holds a file of the
// media pool and plays it on output k, restarted by a note-on of its pitch
// class on any channel and octave at the velocity's gain, stopped by a
// note-off; CC 120 and 123 stop every slot. Playback runs at the file's own
// speed with linear interpolation, four frames a step.
//
// Threads: a file parameter (GUI thread) makes a new pending file for its
// slot, holding a pool reference. Pending files are handed over through one
// atomic pointer per slot, and the side that makes them current (the
// processing thread at the start of a block, or the idle call) first takes
// the slots' claim flag, so a file is taken by one side only and never
// swapped under a running block. Files that stop being current go to a
// retired list, whose pool references are released on the GUI thread: the
// processing thread never calls the pool.

#include "foundation/IdleListeners.h"
#include "media/MediaPool.h"
#include "model/editors/IdleSubscription.h"
#include "model/midi/MIDISlice.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class ZxAudioFile;

class CheapoSampler : public Trunel, public MediaPoolUser, public NonGuiIdleListener
{
public:
    static constexpr int32_t kSlots = 12;
    static constexpr int32_t ParameterMediaPoolShortcut = 12;
    static constexpr int32_t ParameterMasterVolume = 13;
    static const char* const kNoFile;

    CheapoSampler();
    ~CheapoSampler() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;
    void initialize() override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    // GUI thread: makes pending files current when no block is running, and
    // releases the references of retired files.
    void onIdle() override;

    double getMasterVolume() const { return masterVolume.load(std::memory_order_relaxed); }

private:
    // A pool file a slot holds, with the reference taken for it.
    struct Holding
    {
        ZxAudioFile* file = nullptr;
        std::string path;
        Holding* next = nullptr;
    };
    struct Voice
    {
        bool playing = false;
        float gain = 0.0f;
        double position = 0.0;
        float end = 0.0f;
        const float* data = nullptr;
        uint64_t frames = 0;
        double rate = 1.0;
    };

    void choose(int32_t slot);
    // With the claim held.
    void takePending();
    void handleEvent(const MIDIEvent& event);
    void render(Voice& voice, uint32_t groups, float* out);
    static constexpr int kClaimSpins = 4096;
    bool claim() { return !claimed.exchange(true, std::memory_order_acquire); }
    // Spins on the flag, never sleeping, for at most that many tries.
    bool claimWithin(int spins)
    {
        for (int i = 0; i < spins; ++i)
            if (!claimed.load(std::memory_order_relaxed) && claim())
                return true;
        return false;
    }
    void unclaim() { claimed.store(false, std::memory_order_release); }
    // GUI thread, when no block runs.
    void releaseRetired();
    static void releaseHolding(Holding* holding);

    std::atomic<Holding*> pending[kSlots];
    Holding* current[kSlots] = {};
    // Current files replaced on the processing side, for the GUI thread.
    Holding* retired = nullptr;
    std::atomic<bool> claimed{false};
    Voice voices[kSlots];
    MIDISliceList segments;
    std::atomic<double> masterVolume{1.0};
    NonGuiIdleSubscription idle;
};

} // namespace zentor
