#pragma once
// A formula compiler that is not there: it stands for a missing library and
// compiles nothing.

#include "platform/formula/FormulaCompiler.h"

#include <string>
#include <utility>

namespace zentor::platform
{

class UnavailableFormulaCompiler : public FormulaCompiler
{
public:
    // The name of the compiler that is missing.
    explicit UnavailableFormulaCompiler(std::string missing) : missing(std::move(missing)) {}

    bool isAvailable() const override { return false; }
    std::string name() const override { return missing; }
    FormulaCompileResult compile(const std::string& text, FormulaHistory* history) override;

private:
    std::string missing;
};

} // namespace zentor::platform
