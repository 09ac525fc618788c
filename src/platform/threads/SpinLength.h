#pragma once
// The length of a spin-wait that adapts to the waits it served.

#include <algorithm>
#include <cstdint>

namespace zentor
{

// How long a thread spins before it sleeps on a wake word: four times the
// longest of the recent waits that ended within the spin (fading by a
// sixteenth each wait) and a margin, at most `longest`. With
// restAfterOverrun, the kRestingWaits waits after one that outlasted its
// spin do not spin at all (their times, a sleep's wake-up included, say
// little about the next). One thread at a time.
class SpinLength
{
public:
    static constexpr int32_t kRestingWaits = 2;
    static constexpr int64_t kMargin = 50000;

    constexpr SpinLength(int64_t longest, bool restAfterOverrun)
        : longest(longest), recent(longest / 2), restAfterOverrun(restAfterOverrun)
    {
    }
    int64_t next() const { return restingWaits > 0 ? 0 : length(); }
    // A wait of `waited` nanoseconds.
    void record(int64_t waited)
    {
        const bool within = waited <= length();
        if (restingWaits > 0)
            --restingWaits;
        else if (restAfterOverrun && !within)
            restingWaits = kRestingWaits;
        recent -= recent / 16;
        if (within)
            recent = std::max(recent, waited);
    }

private:
    int64_t length() const { return std::min(longest, 4 * recent + kMargin); }
    int64_t longest;
    int64_t recent;
    bool restAfterOverrun;
    int32_t restingWaits = 0;
};

} // namespace zentor
