#pragma once
// Hands a followed sync source's tempo to an engine when it changes, and
// 120 bpm once the source goes. Processing thread.

#include "foundation/TimePosition.h"

namespace zentor
{

class TempoFollower
{
public:
    static constexpr double kFreeTempo = 120.0;

    template <class Engine> void update(bool follows, const TimePosition* position, Engine& engine)
    {
        if (!follows)
        {
            if (following)
            {
                engine.setTempo(kFreeTempo);
                lastTempo = kFreeTempo;
                following = false;
            }
            return;
        }
        following = true;
        if (position && position->tempo != lastTempo)
        {
            engine.setTempo(position->tempo);
            lastTempo = position->tempo;
        }
    }

    // Whether the last update followed a source.
    bool isFollowing() const { return following; }

private:
    double lastTempo = kFreeTempo;
    bool following = false;
};

} // namespace zentor
