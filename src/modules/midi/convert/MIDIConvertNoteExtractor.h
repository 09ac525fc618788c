#pragma once
// "Note Extractor": the note messages of one MIDI input (every channel
// alike) as the four control signals of a monophonic voice: frequency,
// amplitude, gate and a one-frame trigger. It keeps the held keys and picks
// the sounding note by a stealing mode ("Always Steal", "Use Lowest", "Use
// Highest", "Use Newest"), glides the frequency over "Glide Time", ramps the
// amplitude over the instance's fade length, bends by "Wheel Range" cents
// and honours All Notes Off and All Sound Off. A trigger a message raises
// stays until a span of frames writes it, so a chord at one frame gives one
// trigger. Switching the module to mute or bypass feeds the next processed
// block an All Notes Off after that block's messages at frame 0.
//
// Threads: parameterUpdate runs on the GUI thread, or on the OSC thread for
// "wheel_range_set", and writes atomic words that process reads once per
// block; the voice state belongs to the processing thread (start and stop
// reset it while nothing processes).

#include "model/midi/MIDISlice.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class TrunelMIDIToFreqAmp : public Trunel
{
public:
    enum Parameters
    {
        ParameterStealingMode = 0,
        ParameterGlideTime = 1,
        ParameterWheelRange = 2,
        ParameterAlwaysRetrig = 3,
        ParameterSmoothAmplitude = 4
    };
    enum StealingMode
    {
        AlwaysSteal = 0,
        UseLowest = 1,
        UseHighest = 2,
        UseNewest = 3
    };
    enum Outputs
    {
        OutputFrequency = 0,
        OutputAmplitude = 1,
        OutputGate = 2,
        OutputTrigger = 3
    };
    // Notes the "Use Newest" list keeps; a note-on beyond drops the oldest.
    static constexpr int32_t kNewestRoom = 256;

    TrunelMIDIToFreqAmp();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void start() override;
    void stop() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC server thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    int32_t getGlideFrames() const { return glideFrames.load(std::memory_order_relaxed); }
    int32_t getNewestCount() const { return newestCount; }

private:
    void resetVoice();
    void computeGlideFrames();
    int32_t noNoteMark(int32_t mode) const { return mode == UseHighest ? -1 : 129; }
    void glideTo(int32_t note);
    void handle(const MIDIEvent& event);
    void noteOn(int32_t note, int32_t velocity, float detune);
    void noteOff(int32_t note);
    void allNotesOff();
    void writeSpan(uint32_t from, uint32_t count);
    void pushNewest(int32_t note);
    void removeNewest(int32_t note);

    // Parameter mirrors (any thread writes, process reads).
    std::atomic<int32_t> stealingMode{AlwaysSteal};
    std::atomic<int32_t> glideFrames{0};
    std::atomic<float> wheelRange{1200.0f};
    std::atomic<bool> alwaysRetrig{false};
    std::atomic<bool> smoothAmplitude{true};
    std::atomic<bool> resetPending{false};
    // A change of mode asks process to clear the current note.
    std::atomic<bool> noteMarkPending{false};

    // Voice state, the processing thread's; the block's mode and glide copies.
    int32_t blockMode = AlwaysSteal;
    int32_t blockGlide = 0;
    float bendFactor = 1.0f;
    float currentFrequency = 7.943f;
    float targetFrequency = 0.0f;
    float frequencyStep = 0.0f;
    bool frequencyRising = false;
    float currentAmplitude = 0.0f;
    float targetAmplitude = 0.0f;
    float amplitudeStep = 0.0f;
    bool amplitudeRising = false;
    int32_t currentNote = 129;
    bool noteHeld[128] = {};
    float noteCents[128] = {};
    float gate = 0.0f;
    float pendingTrigger = 0.0f;
    int32_t newestNotes[kNewestRoom] = {};
    int32_t newestCount = 0;
    MIDISliceList slices;
};

} // namespace zentor
