#pragma once
// Passes normal numbers of either sign and replaces everything else (zeros,
// denormals, infinities, NaN) by +0.0. No parameters, no presets, no editor.

#include "model/module/Trunel.h"

namespace zentor
{

class Sanitizer : public Trunel
{
public:
    Sanitizer();

    // Processing thread.
    void process() override;
    void computeValues() override;
};

} // namespace zentor
