#pragma once
// Spectral buffers and variables. A buffer captures the frames of one
// stream into storage of up to five seconds' worth of positions (one
// position per block, one frame per frame index at each) and plays them
// back in a loop; "Buffer Size" picks the part in use. A variable outputs
// frames whose every bin holds its "Value". Each comes as a frequency and
// a magnitude member.
//
// Threads: mode and value are mirrored into atomics, and parameterUpdate
// works out the length into one, on whichever thread changed them; process
// reads them once per block. The
// storage is made in initialize and postDSPInfoChanged, while the module
// does not process.

#include "model/module/Trunel.h"
#include "modules/spectral/SpectralSupport.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class SpectralBuffer : public Trunel
{
public:
    enum Parameters
    {
        ParameterMode = 0,
        ParameterSize = 1
    };
    enum Mode
    {
        ModeBypass = 0,
        ModeCapture = 1,
        ModePlayback = 2
    };
    // The longest span of "Buffer Size", in seconds.
    static constexpr double kLongestSeconds = 5.0;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

    // For tests.
    int32_t getCapacity() const { return capacity; }
    int32_t getLength() const { return length.load(std::memory_order_relaxed); }
    int32_t getPosition() const { return position; }
    bool hasStorage() const { return storage.data() != nullptr; }

protected:
    // kind: ChannelKindFrequency or ChannelKindMagnitude. The frequency
    // buffer restarts at position 0 after a settings change.
    SpectralBuffer(int32_t kind, const char* typeName, bool restartOnSettingsChange);
    // Makes the zeroed storage of `floats` floats; false when memory is
    // exhausted. A seam for tests.
    virtual bool allocateStorage(size_t floats);

private:
    void makeStorage();
    void readLength();

    const int32_t kind;
    const bool restartOnSettingsChange;
    AlignedArray<float> storage;
    uint32_t storedFrames = 0;
    uint32_t storedBins = 0;
    int32_t capacity = 0;
    std::atomic<int32_t> mode{ModeBypass};
    std::atomic<int32_t> length{0};
    // Processing thread.
    int32_t previousMode = 3;
    int32_t position = 0;
};

class FrequencyBuffer : public SpectralBuffer
{
public:
    FrequencyBuffer() : SpectralBuffer(ChannelKindFrequency, "Frequency Buffer", true) {}
};

class MagnitudeBuffer : public SpectralBuffer
{
public:
    MagnitudeBuffer() : SpectralBuffer(ChannelKindMagnitude, "Magnitude Buffer", false) {}
};

class SpectralVariable : public Trunel
{
public:
    // Processing thread.
    void process() override;
    // GUI thread: the variable panel from the module-panel factory; the
    // generic panel when none is installed.
    ContainedGUI* createGUI(wxWindow* window) override;

protected:
    SpectralVariable(int32_t kind, const char* typeName, double userMaximum);

private:
    const int32_t kind;
    std::atomic<double> value{0.0};
};

class FrequencyVariable : public SpectralVariable
{
public:
    FrequencyVariable() : SpectralVariable(ChannelKindFrequency, "Frequency Variable", 10000.0) {}
};

class MagnitudeVariable : public SpectralVariable
{
public:
    MagnitudeVariable() : SpectralVariable(ChannelKindMagnitude, "Magnitude Variable", 1.0) {}
};

} // namespace zentor
