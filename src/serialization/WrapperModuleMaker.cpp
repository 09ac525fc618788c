/*
 * Creates the two wrapper modules with plain new and returns them as base pointers, so the patch
 * reader need not name their classes.
 */
#include "serialization/WrapperModuleMaker.h"

#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"

namespace zentor
{

Trunel* WrapperModuleMaker::makeDSPAdapter(TrunelContext* context, TrunelGroup* group,
                                           const DSPInfo& settings, bool resample, double multiplier)
{
    // The constructor takes the resample choice as a number, 1 for true.
    return new DSPAdapter(context, group, &settings, resample ? 1 : 0, multiplier);
}

Trunel* WrapperModuleMaker::makePolyphonic(TrunelContext* context, TrunelGroup* group, uint32_t voices)
{
    return new PolyphonicTrunel(context, group, voices);
}

} // namespace zentor
