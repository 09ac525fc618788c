#pragma once
// What the mixer panel needs of a strip mixer beyond Trunel: its features,
// its strips' names and its output meters. The mixer modules implement this
// beside Trunel; the panel finds it with dynamic_cast. GUI thread.

#include <cstdint>
#include <string>

namespace zentor
{

class StripMixerModule
{
public:
    // One meter's reading for the panel.
    struct MeterRecord
    {
        float displayMaximum = 0.0f;
        float heldPeak = 0.0f;
        float lastPeakSample = 0.0f;
        uint8_t clipped = 0;
    };

    virtual ~StripMixerModule() = default;

    virtual bool hasSolo() const = 0;
    virtual bool hasPan() const = 0;
    virtual bool hasMaster() const = 0;
    // One output, and its meter, per strip.
    virtual bool hasStraightOutputs() const = 0;
    virtual int32_t getStripCount() const = 0;
    // The output meters, at most 32.
    virtual int32_t getMeterCount() const = 0;
    // The user's name of the strip, else "Strip <n>" counted from 1.
    virtual bool getStripName(int32_t strip, std::string& out) = 0;
    virtual void setStripName(int32_t strip, const std::string& name) = 0;
    // Each meter's new reading into records[k]; true when any had one.
    virtual bool readOutputMeters(MeterRecord* records) = 0;
};

} // namespace zentor
