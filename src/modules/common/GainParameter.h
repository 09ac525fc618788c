#pragma once
// The gain parameters of the mixers, players and samplers: 0 to sqrt(10)
// (+10 dB), shown in dB on the gain curve with three decimals.

#include "foundation/Constants.h"
#include "model/module/ModuleDeclaration.h"

namespace zentor
{

// The declaration made a gain parameter, `step` between its values.
inline NumberDeclaration gainParameter(NumberDeclaration declaration, double step)
{
    declaration.range(0.0, kSqrtTen).step(step).decimals(3).unit("dB").curve(DisplayCurve::Gain);
    return declaration;
}

} // namespace zentor
