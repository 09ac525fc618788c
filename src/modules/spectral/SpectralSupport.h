#pragma once
// What the spectral modules share: the choice of a pool PVOC file, the
// transform a module uses, zeroed
// 16-byte aligned arrays owned by a module, the frame loops over a block's
// spectral frames and the float-to-integer conversions that every value
// survives (NaN and values beyond the range included).

#include "engine_records/DSPInfo.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

class FFTReal;

namespace zentor
{

class Parameter;
class TextDeclaration;
class TrunelContext;

// Declares a text parameter as the choice of a PVOC file of the media pool:
// `none` (translated, also the default), then the pool's PVOC files. GUI
// thread.
Parameter& declarePVOCFileChoice(TextDeclaration declaration, const char* none);

// The settings' own transform when they have one (a group run at its own
// rate), else the instance's shared one; null when neither exists.
FFTReal* chooseTransform(const DSPInfo* dsp, const TrunelContext* context);

// The analysis paths: the four-bins-at-a-time single-precision path unless
// the settings ask for higher precision or rule out vector code.
inline bool useVectorPath(const DSPInfo& dsp)
{
    return dsp.vectorFlags[1] && dsp.higherPrecisionFFT == 0;
}

// A zeroed, 16-byte aligned array of T; reset frees it. Not on the
// processing thread.
template <typename T> class AlignedArray
{
public:
    AlignedArray() = default;
    ~AlignedArray() { reset(); }
    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;

    // False when memory is exhausted (the array is then empty).
    bool allocate(size_t count);
    // The same, line-aligned, packed beside the module objects
    // (TrunelStorage): for what a module reads every block, kept away from
    // the module's many parameters on the heap.
    bool allocatePacked(size_t count);
    void reset();
    void clear();

    T* data() const { return values; }
    T& operator[](size_t index) const { return values[index]; }
    size_t size() const { return count; }

private:
    T* values = nullptr;
    size_t count = 0;
    bool packed = false;
};

// Truncation toward zero into [0, limit - 1]: NaN and values below 0 give
// 0, values of limit or more give limit - 1 (limit at least 1).
inline int32_t clampedIndex(double value, int32_t limit)
{
    if (!(value >= 0.0))
        return 0;
    if (value >= double(limit))
        return limit - 1;
    return int32_t(value);
}

// Truncation toward zero that is defined for every float: the nearest end
// of the 32-bit range beyond it, 0 for NaN.
inline int32_t truncatedInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(value);
}

} // namespace zentor
