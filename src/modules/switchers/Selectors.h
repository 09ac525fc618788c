#pragma once
// The audio selectors, whose choice comes from an audio input of their own
// (the last input), value v per frame counting from 1:
//
//   InputSelector   passes input k (pair k) to its output; a fraction f
//                   blends in input k + 1, with the "Pan" law (cos and sin of
//                   f pi/2, in double precision) or "Linear" (A + (B - A) f).
//   OutputSelector  writes its input (pair) to output k, and the fraction of
//                   it to output k + 1 by the same laws; frames whose k
//                   selects nothing write nothing. Only connected ports that
//                   were written since their last clearing are cleared.
//
// Threads: "Interpolation" is one atomic word set by its update on the
// parameter's thread; everything else belongs to process.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

class AudioSelector : public Trunel
{
public:
    enum Interpolation : int32_t
    {
        InterpolationPan = 0,
        InterpolationLinear = 1
    };

    uint32_t getCount() const { return count; }
    bool isStereo() const { return stereo; }

protected:
    AudioSelector(unsigned count, bool stereo);
    int32_t interpolationLaw() const { return interpolation.load(std::memory_order_relaxed); }

    const uint32_t count;
    const bool stereo;

private:
    std::atomic<int32_t> interpolation{InterpolationPan};
};

class InputSelector final : public AudioSelector
{
public:
    explicit InputSelector(unsigned count = 8, bool stereo = false);
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    double cachedAngle;
    double cachedSine = 0.0;
    double cachedCosine = 1.0;
};

class OutputSelector final : public AudioSelector
{
public:
    explicit OutputSelector(unsigned count = 8, bool stereo = false);
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    std::vector<uint8_t> written;
};

} // namespace zentor
