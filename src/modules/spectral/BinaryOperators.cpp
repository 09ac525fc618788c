/*
 * Combines two spectral streams of one kind, bin by bin, into one output stream of that kind. Both
 * module families funnel through combineFrames and differ only in the function applied to each
 * pair of bins. For the operators, a choice lands in pending, onFrameBoundary copies it to active,
 * and process runs whatever active holds, so a choice is not heard until the synchroniser calls.
 * That call needs the module to be registered with its context, which the lifecycle methods keep
 * up. The breeders have no such delay: their mirrored settings are read at the start of each
 * block.
 */
#include "modules/spectral/BinaryOperators.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Random.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/spectral/SpectralSupport.h"

namespace zentor
{

namespace
{

// Indexed by operator code, so the order must follow the Operator enum, as must the choice list in
// the constructor.
const char* const operatorSymbols[] = {"+", "-", "*", "/", "Min", "Max"};

// The channel kind selects the accessors once per frame, outside the bin loop. The function is
// called once per bin in rising order, which matters to a stateful one such as the random weight.
template <typename Combine> void combineFrames(Trunel& module, int32_t kind, Combine combine)
{
    const DSPInfo& dsp = *module.getDSPInfo();
    float* const* a = kind == ChannelKindFrequency ? module.getFrequencyIn(0) : module.getMagnitudeIn(0);
    float* const* b = kind == ChannelKindFrequency ? module.getFrequencyIn(1) : module.getMagnitudeIn(1);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        float* out = kind == ChannelKindFrequency ? module.getFrequencyOut(0, int32_t(f))
                                                  : module.getMagnitudeOut(0, int32_t(f));
        const float* first = a[f];
        const float* second = b[f];
        for (uint32_t k = 0; k < dsp.bins; ++k)
            out[k] = combine(first[k], second[k]);
    }
}

} // namespace

SpectralBinaryOperator::SpectralBinaryOperator(int32_t channelKind, const char* typeName) : kind(channelKind)
{
    setTypeName(typeName);
    setName("Binary Operator");
    setChannelCount(ChannelDirectionInput, kind, 2);
    setChannelCount(ChannelDirectionOutput, kind, 1);
    addChoice(ParameterOperator, "Operator", {"+", "-", "*", "/", "Min", "Max"}).decimals(0).mirror(pending);
    // The symbols as they stand; "Min" and "Max" through the catalog.
    Parameter* choice = getParameter(ParameterOperator);
    for (int32_t code = Plus; code <= Divide; ++code)
        choice->setChoiceText(operatorSymbols[code], code);
}

// The context holds a plain pointer to this listener, so it has to be withdrawn before the object
// goes. A module without a context has nothing to withdraw.
SpectralBinaryOperator::~SpectralBinaryOperator()
{
    if (TrunelContext* context = getContext())
        context->removeFFTSyncListener(this);
}

// Without the parameter the value stays 0, which is Plus.
int32_t SpectralBinaryOperator::operatorParameterValue() const
{
    double value = 0.0;
    if (Parameter* choice = getParameter(ParameterOperator))
        choice->getValue(value);
    return truncatedInt(value);
}

// Once the channels exist, active is taken straight from the parameter, so a stored operator
// applies from the start without waiting for a frame boundary. Later changes touch only the name
// here and reach active through pending. A code outside Plus to Max keeps the current name, which
// also guards the symbol table's index.
void SpectralBinaryOperator::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        active.store(operatorParameterValue(), std::memory_order_relaxed);
    else if (id == ParameterOperator)
    {
        const int32_t code = operatorParameterValue();
        if (code >= Plus && code <= Max)
            setName(operatorSymbols[code]);
        else
            setName(getName());
    }
}

void SpectralBinaryOperator::initialize()
{
    if (TrunelContext* context = getContext())
        context->addFFTSyncListener(this);
}

// Takes the module off the synchroniser while the DSP settings change; postDSPInfoChanged puts it
// back, so the two must stay paired.
void SpectralBinaryOperator::preDSPInfoChanged()
{
    if (TrunelContext* context = getContext())
        context->removeFFTSyncListener(this);
}

void SpectralBinaryOperator::postDSPInfoChanged()
{
    if (TrunelContext* context = getContext())
        context->addFFTSyncListener(this);
}

// Relaxed order is enough because the operator code is the only thing handed over.
void SpectralBinaryOperator::onFrameBoundary(uint64_t)
{
    active.store(pending.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// An unknown code matches no case and leaves the output frames unwritten.
void SpectralBinaryOperator::process()
{
    switch (active.load(std::memory_order_relaxed))
    {
    case Plus:
        combineFrames(*this, kind, [](float a, float b) { return a + b; });
        break;
    case Minus:
        combineFrames(*this, kind, [](float a, float b) { return a - b; });
        break;
    case Times:
        combineFrames(*this, kind, [](float a, float b) { return a * b; });
        break;
    case Divide:
        // A divisor within 5e-10 of zero gives 1 instead of a huge or infinite quotient: 3 / 0
        // gives 1, 3 / 0.5 gives 6. The test is made in double so that the limits are not rounded
        // to float.
        combineFrames(*this, kind,
                      [](float a, float b)
                      {
                          const double wide = b;
                          return wide >= -5e-10 && wide <= 5e-10 ? 1.0f : a / b;
                      });
        break;
    case Min:
        combineFrames(*this, kind, [](float a, float b) { return a <= b ? a : b; });
        break;
    case Max:
        combineFrames(*this, kind, [](float a, float b) { return a >= b ? a : b; });
        break;
    default:
        break;
    }
}

FrequencyBinaryOperator::FrequencyBinaryOperator()
    : SpectralBinaryOperator(ChannelKindFrequency, "Frequency Binary Operator")
{
}

MagBinaryOperator::MagBinaryOperator()
    : SpectralBinaryOperator(ChannelKindMagnitude, "Magnitude Binary Operator")
{
}

SpectralBreeder::SpectralBreeder(int32_t channelKind, const char* typeName) : kind(channelKind)
{
    setTypeName(typeName);
    setName("Breeder");
    setChannelCount(ChannelDirectionInput, kind, 2);
    setChannelCount(ChannelDirectionOutput, kind, 1);
    addNumber(ParameterBreedRatio, "Breed Ratio")
        .range(0, 1)
        .step(0.01)
        .decimals(3)
        .defaultValue(0.5)
        .mirror(ratio);
    addToggle(ParameterCrazyGenetics, "Crazy Genetics").mirror(crazyGenetics);
}

// The weight belongs to the first input: ratio 1 gives the first stream, 0 the second. With a = 8,
// b = 4 and ratio 0.25 the result is 0.75 * 4 + 0.25 * 8 = 5. The random mode returns early and
// ignores the ratio.
void SpectralBreeder::process()
{
    if (crazyGenetics.load(std::memory_order_relaxed))
    {
        combineFrames(*this, kind,
                      [](float a, float b)
                      {
                          const float r = randomFloat01();
                          return (1.0f - r) * b + r * a;
                      });
        return;
    }
    const float w = float(ratio.load(std::memory_order_relaxed));
    combineFrames(*this, kind, [w](float a, float b) { return (1.0f - w) * b + w * a; });
}

FrequencyBreeder::FrequencyBreeder() : SpectralBreeder(ChannelKindFrequency, "Frequency Breeder") {}

MagnitudeBreeder::MagnitudeBreeder() : SpectralBreeder(ChannelKindMagnitude, "Magnitude Breeder") {}

} // namespace zentor
