/*
 * Applies one of eleven two-operand formulas to a pair of inputs, either for a whole block or for
 * a single value. A block first goes to the vector routines where the processor has them; when
 * these return false, the plain loops do the work, and clipping follows as a separate pass over
 * the output. Single values go through apply, which uses the same small helper functions as the
 * plain loops. The operator index ties the choice list, the label table and the switches together,
 * so a new operator needs an entry in each at the same position.
 */
#include "modules/control/BinaryOperator.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/control/ChoiceTexts.h"
#include "modules/control/IntegerConversion.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRUNEL_OPERATOR_WIDE 1
#endif

namespace zentor
{

namespace
{
const std::vector<std::string>& operatorChoices()
{
    // The position of a text is the operator index that ends up in op, so the order must follow
    // the Operator enum: "%" at position 4 is Modulo.
    static const std::vector<std::string> choices = {"+",   "-",   "*",       "/",        "%",    "**",
                                                     "MIN", "MAX", "LOUDEST", "QUIETEST", "ATAN2"};
    return choices;
}

const char* const operatorLabels[BinaryOperator::OperatorCount] = {
    "+", "-", "*", "/", "Mod", "Pow", "Min", "Max", "Loudest", "Quietest", "Atan2"};

// The symbols keep their text; the words pass through the catalog.
std::string operatorLabel(int32_t index)
{
    // The index must already lie within the table; parameterUpdate checks it before calling.
    // Indices 0 to 3 are symbols, so Multiply gives "*" as it stands while Modulo gives the
    // translation of "Mod".
    return index <= BinaryOperator::Divide ? std::string(operatorLabels[index])
                                           : translate(operatorLabels[index]);
}

template <class F> void applyEach(const float* left, const float* right, float* out, uint32_t frames, F f)
{
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = f(left[i], right[i]);
}

#ifdef TRUNEL_OPERATOR_WIDE
// Sums, differences and products sixteen frames a step (whole cache lines)
// on AMD processors with AVX-512 (which keep their clock on 512-bit work),
// eight on other processors with AVX (chosen at run time); each result is
// the one the plain loop gives. False for the other operators.
enum class Width
{
    // Plain is the zero value, which width holds before its dynamic initialization, so a block
    // processed that early would take the plain loops.
    Plain,
    Eight,
    Sixteen
};

// Finishes the frames left after the last full vector. Forced inlining puts the loop inside the
// calling routine, so it is compiled for that routine's instruction set.
template <typename Op>
[[gnu::always_inline]] inline void restOf(Op op, const float* l, const float* r, float* out, uint32_t from,
                                          uint32_t frames)
{
    for (uint32_t i = from; i < frames; ++i)
        out[i] = op(l[i], r[i]);
}

// Must run only on a processor with AVX-512F, which applyWide ensures through width. With 37
// frames the vector loop handles 0 to 31 and restOf the last 5; with a single frame restOf does
// everything. The unaligned loads and stores put no alignment demand on the buffers.
__attribute__((target("avx512f"))) bool applySixteenWide(int32_t op, const float* l, const float* r,
                                                         float* out, uint32_t frames)
{
    uint32_t i = 0;
    switch (op)
    {
    case BinaryOperator::Add:
        // Written as i + 16 <= frames because frames - 16 would wrap around in unsigned arithmetic
        // for blocks shorter than 16.
        for (; i + 16 <= frames; i += 16)
            _mm512_storeu_ps(out + i, _mm512_add_ps(_mm512_loadu_ps(l + i), _mm512_loadu_ps(r + i)));
        restOf([](float a, float b) { return a + b; }, l, r, out, i, frames);
        return true;
    case BinaryOperator::Subtract:
        for (; i + 16 <= frames; i += 16)
            _mm512_storeu_ps(out + i, _mm512_sub_ps(_mm512_loadu_ps(l + i), _mm512_loadu_ps(r + i)));
        restOf([](float a, float b) { return a - b; }, l, r, out, i, frames);
        return true;
    case BinaryOperator::Multiply:
        for (; i + 16 <= frames; i += 16)
            _mm512_storeu_ps(out + i, _mm512_mul_ps(_mm512_loadu_ps(l + i), _mm512_loadu_ps(r + i)));
        restOf([](float a, float b) { return a * b; }, l, r, out, i, frames);
        return true;
    default:
        // Nothing has been written to out at this point, so the caller can still run the plain
        // loops.
        return false;
    }
}

// The same scheme with eight floats a step, for processors with AVX: 20 frames make two steps and
// leave 4 to restOf.
__attribute__((target("avx"))) bool applyEightWide(int32_t op, const float* l, const float* r, float* out,
                                                   uint32_t frames)
{
    uint32_t i = 0;
    switch (op)
    {
    case BinaryOperator::Add:
        for (; i + 8 <= frames; i += 8)
            _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_loadu_ps(l + i), _mm256_loadu_ps(r + i)));
        restOf([](float a, float b) { return a + b; }, l, r, out, i, frames);
        return true;
    case BinaryOperator::Subtract:
        for (; i + 8 <= frames; i += 8)
            _mm256_storeu_ps(out + i, _mm256_sub_ps(_mm256_loadu_ps(l + i), _mm256_loadu_ps(r + i)));
        restOf([](float a, float b) { return a - b; }, l, r, out, i, frames);
        return true;
    case BinaryOperator::Multiply:
        for (; i + 8 <= frames; i += 8)
            _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(l + i), _mm256_loadu_ps(r + i)));
        restOf([](float a, float b) { return a * b; }, l, r, out, i, frames);
        return true;
    default:
        return false;
    }
}

Width detectWidth()
{
    __builtin_cpu_init(); // may run before the library's own detection
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_is("amd"))
        return Width::Sixteen;
    return __builtin_cpu_supports("avx") ? Width::Eight : Width::Plain;
}

const Width width = detectWidth();

bool applyWide(int32_t op, const float* l, const float* r, float* out, uint32_t frames)
{
    switch (width)
    {
    case Width::Sixteen:
        return applySixteenWide(op, l, r, out, frames);
    case Width::Eight:
        return applyEightWide(op, l, r, out, frames);
    default:
        return false;
    }
}
#endif

// A divisor that isNonZero rejects gives 1 instead of an infinity or NaN.
inline float divide(float l, float r)
{
    return isNonZero(r) ? l / r : 1.0f;
}
// A NaN on either side makes the comparison false and gives r, so a NaN on the left is dropped and
// one on the right passes through. The maximum behaves the same way.
inline float minimum(float l, float r)
{
    return l <= r ? l : r;
}
inline float maximum(float l, float r)
{
    return l >= r ? l : r;
}
// Compares magnitudes but returns the signed operand: -3 and 2 give -3. Equal magnitudes give r,
// and the quietest gives l in that case, so the two together still return both operands.
inline float loudest(float l, float r)
{
    return std::fabs(l) > std::fabs(r) ? l : r;
}
inline float quietest(float l, float r)
{
    return std::fabs(l) > std::fabs(r) ? r : l;
}
// Both operands must pass isNonZero before atan2 is called; otherwise the result is 0.
inline float angle(float l, float r)
{
    return isNonZero(l) && isNonZero(r) ? std::atan2(l, r) : 0.0f;
}
} // namespace

BinaryOperator::BinaryOperator()
{
    setTypeName("Binary Operator");
    setName("Binary Operator");
    addAudioInputs(2);
    addAudioOutputs(1);
    keepChoiceTexts(
        addChoice(ParameterOperator, "Operator", operatorChoices()).decimals(0).mirror(op).parameter(),
        operatorChoices());
    addToggle(ParameterClip, "Clip out of [-1;1]").mirror(clip);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
}

void BinaryOperator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterOperator)
        return;
    // Read from op after the base update, not from the parameter. An index outside the table sets
    // the current name again.
    const int32_t index = op.load();
    setName(index >= 0 && index < OperatorCount ? operatorLabel(index) : getName());
}

// Has to agree case by case with applyPlain, or a block and a single value would differ. fmod
// takes the sign of the left operand (-5 and 3 give -2) and yields NaN for a zero divisor; pow
// yields NaN for a negative base with a fractional exponent.
float BinaryOperator::apply(int32_t index, float l, float r)
{
    switch (index)
    {
    case Add:
        return l + r;
    case Subtract:
        return l - r;
    case Multiply:
        return l * r;
    case Divide:
        return divide(l, r);
    case Modulo:
        return std::fmod(l, r);
    case Power:
        return std::pow(l, r);
    case Minimum:
        return minimum(l, r);
    case Maximum:
        return maximum(l, r);
    case Loudest:
        return loudest(l, r);
    case Quietest:
        return quietest(l, r);
    case Atan2:
        return angle(l, r);
    default:
        return 0.0f;
    }
}

void BinaryOperator::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* l = getSampleIn(0);
    const float* r = getSampleIn(1);
    float* out = getSampleOut(0);
    // Loaded once, so an operator change during the block takes effect at the next one.
    const int32_t index = op.load(std::memory_order_relaxed);
#ifdef TRUNEL_OPERATOR_WIDE
    if (!applyWide(index, l, r, out, frames))
#endif
        applyPlain(index, l, r, out, frames);
    // Runs after the operation, in place, and also turns a NaN from fmod or pow into -1.
    if (clip.load(std::memory_order_relaxed))
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = clipToUnit(out[i]);
}

void BinaryOperator::applyPlain(int32_t index, const float* l, const float* r, float* out, uint32_t frames)
{
    // The simple operators as plain loops the compiler widens; the
    // functions sample by sample.
    switch (index)
    {
    case Add:
        applyEach(l, r, out, frames, [](float a, float b) { return a + b; });
        break;
    case Subtract:
        applyEach(l, r, out, frames, [](float a, float b) { return a - b; });
        break;
    case Multiply:
        applyEach(l, r, out, frames, [](float a, float b) { return a * b; });
        break;
    case Divide:
        applyEach(l, r, out, frames, divide);
        break;
    case Modulo:
        applyEach(l, r, out, frames, [](float a, float b) { return std::fmod(a, b); });
        break;
    case Power:
        applyEach(l, r, out, frames, [](float a, float b) { return std::pow(a, b); });
        break;
    case Minimum:
        applyEach(l, r, out, frames, minimum);
        break;
    case Maximum:
        applyEach(l, r, out, frames, maximum);
        break;
    case Loudest:
        applyEach(l, r, out, frames, loudest);
        break;
    case Quietest:
        applyEach(l, r, out, frames, quietest);
        break;
    case Atan2:
        applyEach(l, r, out, frames, angle);
        break;
    default:
        // Overwrites the block so that an unknown index doesn't leave earlier samples in the
        // output.
        std::fill_n(out, frames, 0.0f);
        break;
    }
}

void BinaryOperator::computeValues()
{
    float r = apply(op.load(std::memory_order_relaxed), getInputValue(0), getInputValue(1));
    if (clip.load(std::memory_order_relaxed))
        r = clipToUnit(r);
    outputValue(0) = r;
}

} // namespace zentor
