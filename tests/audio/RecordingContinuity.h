#pragma once
// What a recording of the JACK tests lost, block by block. The recorder
// gets one server period per cycle, so its recording is cut into blocks of
// the period from its first sample on. A cycle that went wrong shows as
// whole blocks: a block that is not the signal (silence, a repeat, junk),
// the signal resuming some whole blocks early or late, or both. Anything
// else (a gap or a repeat inside a block, a gap that is not whole blocks)
// is a fault of its own.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace zentor::test
{

struct Continuity
{
    // Blocks lost from the first sound to the last.
    size_t lostBlocks = 0;
    // What broke the signal other than whole blocks; empty when nothing did.
    std::string fault;
    size_t firstSound = 0;
    size_t lastSound = 0;
    // Tone checks: the measured frequency and the mean level of the blocks
    // that were the tone.
    double frequency = 0.0;
    double level = 0.0;
};

// The ramp of the device test: sample k is (k mod 4096 + 1) / 8192.
constexpr int kRampLength = 4096;

// A tone that resumes more blocks early or late than this is taken for a
// break: beyond it, some shift of whole blocks would match almost any phase.
constexpr int kMostShiftedBlocks = 16;

// The ramp step (1 to 4096) of a sample, or 0 when it is not one.
inline int rampStep(float sample)
{
    const float steps = sample * 8192.0f;
    if (steps != std::floor(steps) || steps < 1.0f || steps > float(kRampLength))
        return 0;
    return int(steps);
}

inline int nextRampStep(int step)
{
    return step % kRampLength + 1;
}

// Whether heard[from, to) is the ramp from `step` on.
inline bool rampRuns(const std::vector<float>& heard, size_t from, size_t to, int step)
{
    for (size_t i = from; i < to; ++i, step = nextRampStep(step))
        if (rampStep(heard[i]) != step)
            return false;
    return true;
}

// The recording from its first sound to its last must be the ramp, sample
// for sample, but for lost blocks of `block` samples.
inline Continuity rampContinuity(const std::vector<float>& heard, size_t block)
{
    Continuity result;
    const auto sounding = [](float sample) { return sample != 0.0f; };
    const auto first = std::find_if(heard.begin(), heard.end(), sounding);
    if (first == heard.end())
    {
        result.fault = "no sound";
        return result;
    }
    result.firstSound = size_t(first - heard.begin());
    result.lastSound =
        size_t(std::find_if(heard.rbegin(), heard.rend(), sounding).base() - heard.begin()) - 1;
    const size_t end = result.lastSound + 1;

    int expected = rampStep(heard[result.firstSound]);
    size_t i = result.firstSound;
    while (i < end)
    {
        if (rampStep(heard[i]) == expected)
        {
            expected = nextRampStep(expected);
            ++i;
            continue;
        }
        if (i % block != 0)
        {
            result.fault = "sample " + std::to_string(i) + " is step " + std::to_string(rampStep(heard[i])) +
                           " instead of " + std::to_string(expected) + ", inside a block";
            return result;
        }
        // Skip blocks that are not the ramp until one is; the ramp may then
        // resume some whole blocks early (a cycle not recorded) or late (a
        // cycle not played).
        bool resumed = false;
        for (size_t skipped = 0; skipped <= 64 && !resumed; ++skipped)
        {
            const size_t at = i + skipped * block;
            if (at >= end)
                break;
            const int step = rampStep(heard[at]);
            if (step == 0 || !rampRuns(heard, at, std::min(at + block, end), step))
                continue;
            int shift = (step - expected + kRampLength) % kRampLength;
            if (shift > kRampLength / 2)
                shift -= kRampLength;
            if (shift % int(block) != 0)
            {
                result.fault = "at sample " + std::to_string(at) + " the ramp moves by " +
                               std::to_string(shift) + " samples, not whole blocks";
                return result;
            }
            result.lostBlocks += std::max(skipped, size_t(std::abs(shift) / int(block)));
            expected = step;
            i = at;
            resumed = true;
        }
        if (!resumed)
        {
            result.fault = "the ramp does not resume after sample " + std::to_string(i);
            return result;
        }
    }
    return result;
}

namespace detail
{

struct BlockFit
{
    double amplitude = 0.0;
    double phase = 0.0;
    double residual = 0.0;
};

// The least-squares sine of angular frequency omega (radians a sample) over
// heard[from, from + length), with its phase at sample 0 of the recording,
// and the RMS of what the sine leaves.
inline BlockFit fitSine(const std::vector<float>& heard, size_t from, size_t length, double omega)
{
    double cc = 0.0, ss = 0.0, cs = 0.0, yc = 0.0, ys = 0.0;
    for (size_t n = from; n < from + length; ++n)
    {
        const double c = std::cos(omega * double(n));
        const double s = std::sin(omega * double(n));
        cc += c * c;
        ss += s * s;
        cs += c * s;
        yc += heard[n] * c;
        ys += heard[n] * s;
    }
    const double determinant = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / determinant;
    const double b = (ys * cc - yc * cs) / determinant;
    double squares = 0.0;
    for (size_t n = from; n < from + length; ++n)
    {
        const double rest = heard[n] - (a * std::cos(omega * double(n)) + b * std::sin(omega * double(n)));
        squares += rest * rest;
    }
    return {std::hypot(a, b), std::atan2(a, b), std::sqrt(squares / double(length))};
}

inline double wrapped(double angle)
{
    return std::remainder(angle, 2.0 * M_PI);
}

} // namespace detail

// The recording of a steady sine of about `frequency` Hz and `level`, from
// `from` to the block before the last sound: each block is the sine at the
// one frequency and phase, but for lost blocks (a block that is not the
// sine, or the sine resuming whole blocks early or late).
inline Continuity toneContinuity(const std::vector<float>& heard, size_t from, size_t block, double frequency,
                                 double level, int rate)
{
    Continuity result;
    const auto sounding = [](float sample) { return sample != 0.0f; };
    const auto last = std::find_if(heard.rbegin(), heard.rend(), sounding);
    if (last == heard.rend())
    {
        result.fault = "no sound";
        return result;
    }
    result.lastSound = size_t(last.base() - heard.begin()) - 1;
    result.firstSound = from;
    const size_t firstBlock = (from + block - 1) / block;
    const size_t endBlock = result.lastSound / block; // the block holding the last sound is left out
    if (endBlock < firstBlock + 16)
    {
        result.fault = "too little of the tone";
        return result;
    }

    // The phase of a steady sine drifts from block to block by what the
    // nominal frequency is off: the median drift gives the true frequency.
    const double nominal = 2.0 * M_PI * frequency / rate;
    std::vector<double> drifts;
    double previous = detail::fitSine(heard, firstBlock * block, block, nominal).phase;
    for (size_t k = firstBlock + 1; k < endBlock; ++k)
    {
        const double phase = detail::fitSine(heard, k * block, block, nominal).phase;
        drifts.push_back(detail::wrapped(phase - previous));
        previous = phase;
    }
    std::nth_element(drifts.begin(), drifts.begin() + long(drifts.size() / 2), drifts.end());
    const double omega = nominal + drifts[drifts.size() / 2] / double(block);
    result.frequency = omega * rate / (2.0 * M_PI);

    // Blocks that are the sine at its level, and the phase from one to the next.
    const double perBlock = omega * double(block);
    constexpr double kPhaseTolerance = 0.02;
    size_t badBlocks = 0;
    size_t goodBlocks = 0;
    bool haveGood = false;
    double goodPhase = 0.0;
    for (size_t k = firstBlock; k < endBlock; ++k)
    {
        const detail::BlockFit fit = detail::fitSine(heard, k * block, block, omega);
        if (std::abs(fit.amplitude - level) > 0.03 * level || fit.residual > 0.02 * level)
        {
            ++badBlocks;
            continue;
        }
        if (haveGood)
        {
            const double jump = detail::wrapped(fit.phase - goodPhase);
            int shift = 0;
            if (std::abs(jump) > kPhaseTolerance)
            {
                for (int m = 1; m <= kMostShiftedBlocks && shift == 0; ++m)
                    for (const int signedShift : {m, -m})
                        if (shift == 0 &&
                            std::abs(detail::wrapped(jump - signedShift * perBlock)) < kPhaseTolerance)
                            shift = signedShift;
                if (shift == 0)
                {
                    result.fault = "the tone's phase jumps by " + std::to_string(jump) + " at block " +
                                   std::to_string(k) + ", not by whole blocks";
                    if (goodBlocks > 0)
                        result.level /= double(goodBlocks);
                    return result;
                }
            }
            result.lostBlocks += std::max(badBlocks, size_t(std::abs(shift)));
        }
        else
        {
            result.lostBlocks += badBlocks;
        }
        badBlocks = 0;
        haveGood = true;
        goodPhase = fit.phase;
        result.level += fit.amplitude;
        ++goodBlocks;
    }
    result.lostBlocks += badBlocks;
    if (goodBlocks > 0)
        result.level /= double(goodBlocks);
    return result;
}

} // namespace zentor::test
