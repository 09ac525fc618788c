/*
 * Fails each compile at position 0 with a message naming the missing compiler, ignoring both the
 * text and the history.
 */
#include "platform/formula/UnavailableFormulaCompiler.h"

namespace zentor::platform
{

FormulaCompileResult UnavailableFormulaCompiler::compile(const std::string&, FormulaHistory*)
{
    FormulaCompileResult result;
    result.errorPosition = 0;
    result.errorText = "The formula compiler " + missing + " is not available";
    return result;
}

} // namespace zentor::platform
