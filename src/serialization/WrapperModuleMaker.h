#pragma once
// The patch reader's maker of wrapper modules: the DSP adapter and the
// polyphonic module of the module model.

#include "serialization/PatchServices.h"

namespace zentor
{

class WrapperModuleMaker : public PatchAdapterMaker
{
public:
    Trunel* makeDSPAdapter(TrunelContext* context, TrunelGroup* group, const DSPInfo& settings, bool resample,
                           double multiplier) override;
    Trunel* makePolyphonic(TrunelContext* context, TrunelGroup* group, uint32_t voices) override;
};

} // namespace zentor
