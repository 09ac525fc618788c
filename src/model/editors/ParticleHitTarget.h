#pragma once
// What the particle arpeggiator's editor asks of its module: the hits of
// its particles. GUI thread.

namespace zentor
{

class ParticleHitTarget
{
public:
    virtual ~ParticleHitTarget() = default;
    // 127 when particle `index` bounces, 0 when it comes to rest; an index
    // outside 0..127 is ignored. Returns the index.
    virtual int setParticleHit(int index, int value) = 0;
};

} // namespace zentor
