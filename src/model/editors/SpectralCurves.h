#pragma once
// What the spectral curve panels ask of their module: rows of one float per
// bin (an entry addressed as row x bins + bin), the bin frequencies, the
// value range and the analyser's hold. The spectral curve modules implement
// it; the panels find it by dynamic_cast.
//
// Threads: GUI thread; a processing thread reads and writes the same rows
// through relaxed atomic accesses of single entries.

#include <cstdint>

namespace zentor
{

class SpectralCurves
{
public:
    virtual ~SpectralCurves() = default;

    // Raised to the minimum, stored and, when the entry has a parameter,
    // set into it and announced. Indexes outside the rows do nothing.
    virtual void setValue(int32_t index, float value) = 0;
    // 0 outside the rows.
    virtual float getValue(int32_t index) const = 0;
    // Every shown row to 0, the cleared flag set.
    virtual void clearDisplay() = 0;
    virtual void setHold(bool on) = 0;
    // No block processed since the last clearDisplay.
    virtual bool isCleared() const = 0;
    // The top of the value range.
    virtual float getDisplayMaximum() const = 0;
    // The value "All to max" writes and the top of a linear plot.
    virtual float getMaximum() const = 0;
    // The bin's centre frequency in Hz; 0 outside the bins.
    virtual float getBinFrequency(int32_t bin) const = 0;
    virtual int32_t getGraphCount() const = 0;
};

} // namespace zentor
