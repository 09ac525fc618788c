#pragma once
// Outputs one number on an audio channel: a typed value or one of eighteen
// constants of the engine and its surroundings (sample rate, block size,
// FFT settings, mathematical constants, the media pool's file counts). It
// follows DSP-settings changes and the media pool, renames itself after
// what it outputs and takes its value and type over OSC.
//
// Threads: parameterUpdate and the OSC handler run on the thread that
// caused them, the media-pool notifications on the GUI thread; the value,
// type, counts and output value are atomic words that the processing
// thread reads at its next block. Renames are posted to the GUI thread.

#include "media/MediaPool.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class Constant : public Trunel
{
public:
    enum Parameters
    {
        ParameterValueType = 0,
        ParameterValue = 1
    };

    enum ValueType
    {
        TypeValue = 0,
        TypeSampleRate = 1,
        TypeSamplePeriod = 2,
        TypeNyquist = 3,
        TypeBufferSize = 4,
        TypeBufferInverse = 5,
        TypePi = 6,
        TypeHalfPi = 7,
        TypeQuarterPi = 8,
        TypeTwoPi = 9,
        TypeSemitoneRatio = 10,
        TypeInverseSemitoneRatio = 11,
        TypeE = 12,
        TypeFFTDelay = 13,
        TypeAudioFiles = 14,
        TypeMIDIFiles = 15,
        TypePVOCFiles = 16,
        TypeFFTSize = 17,
        TypeFFTOverlap = 18,
        TypeCount = 19
    };

    // Takes the media pool's file counts and listens to its three types.
    // GUI thread.
    Constant();
    ~Constant() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Processing thread: writes the block only when the value changed or
    // the buffer was cleared.
    void process() override;
    void computeValues() override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // The FFT delay in samples of an FFT size and overlap; 0 for a pair
    // outside the table.
    static double fftDelay(uint32_t fftSize, uint32_t overlap);

private:
    // Hears one media type of the pool for its Constant.
    class PoolWatch : public MediaPoolUser
    {
    public:
        PoolWatch(Constant& owner, int32_t type) : owner(owner), type(type) {}
        void mediaFileLoaded(const std::string& path, const std::string& name) override;
        void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    private:
        Constant& owner;
        int32_t type;
    };

    void mediaCountChanged(int32_t type, int32_t change);
    // The value of a type other than 0 under the current settings and counts.
    double typeValue(int32_t type) const;
    // Types whose value comes from the DSP settings.
    static bool followsDSPSettings(int32_t type);
    std::string label(int32_t type, double value) const;
    double valueParameter() const;
    void refreshOutput() { output.store(static_cast<float>(value.load())); }

    std::atomic<double> value{0.0};
    std::atomic<float> output{0.0f};
    std::atomic<int32_t> type{TypeValue};
    std::atomic<int32_t> counts[MediaPool::kTypes] = {};
    PoolWatch watches[MediaPool::kTypes] = {{*this, 0}, {*this, 1}, {*this, 2}};
};

} // namespace zentor
