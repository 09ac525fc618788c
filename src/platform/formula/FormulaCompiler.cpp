/*
 * Holds what compiled formulas share whichever compiler made them: the sample history, the block
 * loop and the factory that picks a compiler. The block loop evaluates frame by frame and, when a
 * history is bound, pushes each frame before the next one, which then sees it one sample back. The
 * compiler choice is a single atomic that is read when a compiler is created, so a later change
 * does not affect existing ones.
 */
#include "platform/formula/FormulaCompiler.h"

#include "platform/formula/MuParserFormulaCompiler.h"
#include "platform/formula/UnavailableFormulaCompiler.h"

#include <atomic>

namespace zentor::platform
{

namespace
{
std::atomic<FormulaCompilerChoice> chosen{FormulaCompilerChoice::Library};
}

void FormulaHistory::clear()
{
    for (auto& series : values)
        for (double& value : series)
            value = 0.0;
}

void FormulaHistory::push(double x, double y, double z, double result)
{
    const double newest[4] = {x, y, z, result};
    for (int series = 0; series < 4; ++series)
    {
        // Runs from the oldest entry down, so each value is copied before it is overwritten; the
        // other direction would spread entry 0 over the whole series.
        for (int k = depth - 1; k > 0; --k)
            values[series][k] = values[series][k - 1];
        values[series][0] = newest[series];
    }
}

double FormulaHistory::read(int series, double samplesAgo) const
{
    // Written so that NaN falls outside too.
    if (series < 0 || series > SeriesResult || !(samplesAgo >= 1.0 && samplesAgo < depth + 1.0))
        return 0.0;
    // The check above leaves 1.0 up to but not including 5.0, so the index stays within 0 to 3:
    // 2.7 truncates to 2 and reads entry 1.
    return values[series][static_cast<int>(samplesAgo) - 1];
}

void FormulaProgram::evaluateBlock(const float* x, const float* y, const float* z, float* out,
                                   uint32_t frames)
{
    if (!history)
    {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = static_cast<float>(evaluate(x[i], y[i], z[i]));
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float result = static_cast<float>(evaluate(x[i], y[i], z[i]));
        out[i] = result;
        history->push(x[i], y[i], z[i], result);
    }
}

void chooseFormulaCompiler(FormulaCompilerChoice choice)
{
    chosen.store(choice);
}

std::unique_ptr<FormulaCompiler> createFormulaCompiler()
{
    if (chosen.load() == FormulaCompilerChoice::Unavailable)
        return std::make_unique<UnavailableFormulaCompiler>(MuParserFormulaCompiler::compilerName);
    return std::make_unique<MuParserFormulaCompiler>();
}

} // namespace zentor::platform
