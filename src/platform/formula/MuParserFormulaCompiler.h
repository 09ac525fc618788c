#pragma once
// The formula compiler backed by the system's muParser library. A program
// owns one parser, its three variables and the binding of the history
// functions, registered with optimisation off so that no call of them is
// folded into a constant.

#include "platform/formula/FormulaCompiler.h"

namespace zentor::platform
{

class MuParserFormulaCompiler : public FormulaCompiler
{
public:
    static constexpr const char* compilerName = "muparser";

    bool isAvailable() const override { return true; }
    std::string name() const override { return compilerName; }
    FormulaCompileResult compile(const std::string& text, FormulaHistory* history) override;
};

} // namespace zentor::platform
