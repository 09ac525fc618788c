#pragma once
// Outputs the direction in which its input moves from one sample to the
// next: 1 up, -1 down, 0 level. The previous input lasts across blocks and
// across stop and start. It has no editor, no presets and no random
// parameters. Processing thread only, after construction.

#include "model/module/Trunel.h"

namespace zentor
{

class Change : public Trunel
{
public:
    Change();

    void nameChannels() override;
    // Processing thread. NaN on either side gives 0 in a block and -1 as a
    // single value.
    void process() override;
    void computeValues() override;

private:
    float previous = 0.0f;
};

} // namespace zentor
