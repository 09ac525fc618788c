/*
 * Turns formula text into a program whose muParser parser reaches its variables and history
 * through pointers into the program object. Compiling sets the text, evaluates once to force the
 * parse, checks the number of results and only then binds the history. Errors the parser throws on
 * the way become a failed result with a position and a text.
 */
#include "platform/formula/MuParserFormulaCompiler.h"

#include <muParser.h>

#include <cmath>
#include <exception>

namespace zentor::platform
{

namespace
{

class MuParserProgram : public FormulaProgram
{
public:
    MuParserProgram()
    {
        // The parser keeps the addresses of these members, so evaluate passes its inputs by plain
        // assignment. The program must therefore stay at one address while its parser is in use.
        parser.DefineVar("x", &x);
        parser.DefineVar("y", &y);
        parser.DefineVar("z", &z);
        parser.DefineFun("pow", power);
        parser.DefineFun("floor", roundDown);
        parser.DefineFun("ceil", roundUp);
        parser.DefineFun("fmod", remainder);
        // The this pointer comes back to previous as its first argument, which is how a static
        // function finds its own program. The history is looked up at each call, so one bound
        // after this registration still takes effect.
        parser.DefineFunUserData("prevX", previous<FormulaHistory::SeriesX>, this, false);
        parser.DefineFunUserData("prevY", previous<FormulaHistory::SeriesY>, this, false);
        parser.DefineFunUserData("prevZ", previous<FormulaHistory::SeriesZ>, this, false);
        parser.DefineFunUserData("prevR", previous<FormulaHistory::SeriesResult>, this, false);
    }

    double evaluate(double xValue, double yValue, double zValue) override
    {
        x = xValue;
        y = yValue;
        z = zValue;
        return parser.Eval();
    }

    // GUI thread, before the program is handed out.
    void bind(FormulaHistory* boundHistory) { history = boundHistory; }

    mu::Parser parser;

private:
    static double power(double a, double b) { return std::pow(a, b); }
    static double roundDown(double a) { return std::floor(a); }
    static double roundUp(double a) { return std::ceil(a); }
    static double remainder(double a, double b) { return std::fmod(a, b); }

    // The series is a template parameter, so each of the four names gets its own plain function to
    // register.
    template <int Series> static double previous(void* program, double samplesAgo)
    {
        const FormulaHistory* bound = static_cast<MuParserProgram*>(program)->history;
        return bound ? bound->read(Series, samplesAgo) : 0.0;
    }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The position of the first comma outside parentheses, or -1.
int topLevelComma(const std::string& text)
{
    int depth = 0;
    // In "max(x,y),z" the comma at 5 is passed over at depth 1 and the one at 8 is returned.
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')')
            --depth;
        else if (text[i] == ',' && depth <= 0)
            return static_cast<int>(i);
    }
    return -1;
}

FormulaCompileResult failure(int position, std::string text)
{
    FormulaCompileResult result;
    // A position of -1, as when no top-level comma is found, is reported as 0.
    result.errorPosition = position < 0 ? 0 : position;
    result.errorText = std::move(text);
    return result;
}

} // namespace

FormulaCompileResult MuParserFormulaCompiler::compile(const std::string& text, FormulaHistory* history)
{
    auto program = std::make_unique<MuParserProgram>();
    try
    {
        program->parser.SetExpr(text);
        // The parse happens on the first evaluation: here, not on the
        // processing thread.
        program->evaluate(0.0, 0.0, 0.0);
        // The parser accepts "x, y" without an error and evaluates to the last result, so several
        // results show only in this count.
        if (program->parser.GetNumResults() != 1)
            return failure(topLevelComma(text), "A formula gives one result; remove the \",\"");
    }
    catch (const mu::Parser::exception_type& error)
    {
        return failure(error.GetPos(), error.GetMsg());
    }
    catch (const std::exception& error)
    {
        return failure(0, error.what());
    }
    // The trial evaluation ran with no history bound, so the history functions gave 0 there and
    // the caller's history was not read.
    program->bind(history);
    FormulaCompileResult result;
    result.compiled = true;
    result.program = std::move(program);
    return result;
}

} // namespace zentor::platform
