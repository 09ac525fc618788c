#pragma once
// Typed formulas of three variables compiled into programs that the audio
// path evaluates without parsing or allocating.
//
// The language:
//   numbers       1, 0.5, 2e-3 (always with a point, whatever the locale)
//   variables     x, y, z
//   operators     + - * / and ^ (power, right-associative: 2^3^2 = 512),
//                 unary minus (below ^: -2^2 = -4), parentheses
//   comparisons   < > <= >= == != giving 1 or 0, && ||, and c ? a : b
//   functions     sin cos tan asin acos atan sinh cosh tanh asinh acosh atanh,
//                 exp, ln and log (both natural), log10, log2, sqrt, abs,
//                 sign, rint (nearest, halves up), atan2(y, x), min, max,
//                 sum, avg (any number of arguments), pow(a, b), floor,
//                 ceil, fmod(a, b)
//   history       prevX(k), prevY(k), prevZ(k), prevR(k): the input or the
//                 result k samples ago, k truncated toward zero; 0 for k
//                 outside 1..4 and in programs compiled without a history
// A text with several comma-separated results is refused, as is an empty one.
//
// Threads: compile runs on the GUI thread (it parses and allocates); a
// program is then used by one processing thread at a time, which never
// allocates, locks or parses in it. Releasing a program is the owner's
// business, on the GUI thread, once no thread evaluates it any more.

#include <cstdint>
#include <memory>
#include <string>

namespace zentor::platform
{

// The last four values of each input and of the result; entry 0 is one
// sample ago. Written and read by the processing thread only.
struct FormulaHistory
{
    static constexpr int depth = 4;

    enum Series
    {
        SeriesX = 0,
        SeriesY = 1,
        SeriesZ = 2,
        SeriesResult = 3
    };

    void clear();
    // Shifts every series by one sample and stores the newest values.
    void push(double x, double y, double z, double result);
    // The value k = trunc(samplesAgo) samples ago; 0 outside 1..4.
    double read(int series, double samplesAgo) const;

    double values[4][depth] = {};
};

class FormulaProgram
{
public:
    virtual ~FormulaProgram() = default;

    // One value in double precision; the history is read, not shifted.
    // Processing thread.
    virtual double evaluate(double x, double y, double z) = 0;
    // out[i] = the value for frame i as a float; a program compiled with a
    // history pushes each frame into it (inputs, and the float result) before
    // the next. Processing thread.
    void evaluateBlock(const float* x, const float* y, const float* z, float* out, uint32_t frames);

protected:
    // The history this program reads and pushes into; null for none.
    FormulaHistory* history = nullptr;
};

struct FormulaCompileResult
{
    // Set on success only.
    std::unique_ptr<FormulaProgram> program;
    bool compiled = false;
    // On failure: the character position of the fault (from 0) and the text.
    int errorPosition = -1;
    std::string errorText;
};

class FormulaCompiler
{
public:
    virtual ~FormulaCompiler() = default;

    // False when the compiler cannot be used at all; compile then fails.
    virtual bool isAvailable() const = 0;
    // The name of the compiler, for messages.
    virtual std::string name() const = 0;
    // Compiles the text and evaluates it once, so that nothing is left to
    // parse on the processing thread. With a history the history functions
    // read it (from after compile returns); without one they give 0. The
    // history must outlive the program. GUI thread.
    virtual FormulaCompileResult compile(const std::string& text, FormulaHistory* history) = 0;
};

enum class FormulaCompilerChoice
{
    // The expression library linked into the program.
    Library,
    // A compiler that is not there, as when the library is missing.
    Unavailable
};

// Which compiler createFormulaCompiler makes from now on (tests). Any thread.
void chooseFormulaCompiler(FormulaCompilerChoice choice);
// A compiler of the chosen kind. Any thread.
std::unique_ptr<FormulaCompiler> createFormulaCompiler();

} // namespace zentor::platform
