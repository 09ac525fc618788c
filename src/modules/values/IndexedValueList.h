#pragma once
// The indexed value list: sends, sample by sample, the entry of "Values"
// whose position the input gives (truncated toward zero), or 0.0 for a
// position outside the list, and the list's length on a second output. The
// entry is looked up again only when the position changes, or after the
// list, the shuffled list or the switch between them changed.
//
// Threads: as ValueListBase; a block that finds the lock held leaves both
// outputs as they were.

#include "modules/values/ValueListBase.h"

#include <cstdint>

namespace zentor
{

class IndexedValueList : public ValueListBase
{
public:
    enum Parameters
    {
        ParameterValues = 0,
        ParameterUseShuffled = 1,
        ParameterShuffle = 2,
        ParameterShuffledVersion = 3
    };
    enum Outputs
    {
        OutputValue = 0,
        OutputCount = 1
    };

    IndexedValueList();

    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    void listChanged() override;

    // Written under the lock; -1: none yet.
    int64_t lastIndex = -1;
    float lastValue = 0.0f;
};

} // namespace zentor
