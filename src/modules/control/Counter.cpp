/*
 * Turns an interval signal and a reset signal into a stepped integer count. Both process and
 * computeValues first apply pending bound requests, then take a new interval from input 0, then
 * call advance, so block and single-value processing count alike. The bounds cross from
 * parameterUpdate to the processing side in atomics, and OSC messages set the same two parameters.
 */
#include "modules/control/Counter.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/TextConversions.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/control/IntegerConversion.h"

namespace zentor
{

namespace
{
constexpr double counterLargestFloat = 3.4028234663852886e38;
} // namespace

Counter::Counter()
{
    setTypeName("Counter");
    setName("Counter");
    addAudioInputs(2);
    addAudioOutputs(1);
    addNumber(ParameterMinValue, "Min Value")
        .range(-counterLargestFloat, counterLargestFloat)
        .step(0.01)
        .decimals(0)
        .defaultValue(1.0)
        .control(GuiType::Textbox)
        .hidden();
    addNumber(ParameterMaxValue, "Max Value")
        .range(-counterLargestFloat, counterLargestFloat)
        .step(0.01)
        .decimals(0)
        .defaultValue(16.0)
        .control(GuiType::Textbox)
        .hidden();
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::OneSampleBlock) & ~TrunelFlags::RandomizeMutate);
}

void Counter::nameChannels()
{
    nameInput(0, "Number of samples to increment at");
    nameInput(1, "Reset Trigger Input");
    nameOutput(0, "Counter Value");
}

ContainedGUI* Counter::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("CounterGUI", *this, window) : nullptr;
}

void Counter::parameterUpdate(int32_t id, Parameter* parameter)
{
    // Each bound is stored before its request flag is raised, so a processing thread that sees the
    // flag also sees the new bound. ChannelsCreated loads both bounds but raises no flag, leaving
    // the count where it is.
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterMinValue)
        minimum.store(getParameterInteger(ParameterMinValue));
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterMaxValue)
        maximum.store(getParameterInteger(ParameterMaxValue));
    if (id == ParameterMinValue)
        raiseToMinimum.store(true);
    if (id == ParameterMaxValue)
        lowerToMaximum.store(true);
}

void Counter::applyBoundRequests()
{
    // exchange consumes the request, so a bound moves the count once per change. The maximum is
    // applied last and wins when both are pending and the minimum is the larger.
    if (raiseToMinimum.exchange(false, std::memory_order_acq_rel))
    {
        const int32_t low = minimum.load(std::memory_order_relaxed);
        if (current < low)
            current = low;
    }
    if (lowerToMaximum.exchange(false, std::memory_order_acq_rel))
    {
        const int32_t high = maximum.load(std::memory_order_relaxed);
        if (current > high)
            current = high;
    }
}

float Counter::advance(float reset)
{
    const int32_t low = minimum.load(std::memory_order_relaxed);
    // Truncation makes 1.0 up to just under 2.0 a reset, while 2.0 or NaN is none. The reset
    // sample counts as the first of the interval: with interval 4, the minimum is output for that
    // sample and three more, then subCounter reaches 5 and the count steps.
    if (truncateOrLowest(reset) == 1)
    {
        subCounter = 1;
        current = low;
    }
    else
        ++subCounter;
    // Greater-than rather than equality lets a shortened interval take effect at once, with a
    // single step however far subCounter had run.
    if (subCounter > interval)
    {
        subCounter = 1;
        // current + 1, past the maximum back to the minimum, without overflow.
        current = current >= maximum.load(std::memory_order_relaxed) ? low : current + 1;
    }
    // Counts beyond 16777216 are rounded to the nearest value a float can hold.
    return static_cast<float>(current);
}

void Counter::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    applyBoundRequests();
    // Only the block's first sample sets the interval. Zero, negative, NaN and out-of-range inputs
    // truncate to 0 or less and keep the previous one.
    const int32_t n = truncateOrLowest(getSampleIn(0)[0]);
    if (n > 0)
        interval = n;
    const float* reset = getSampleIn(1);
    float* out = getSampleOut(0);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = advance(reset[i]);
}

void Counter::computeValues()
{
    applyBoundRequests();
    const int32_t n = truncateOrLowest(getInputValue(0));
    if (n > 0)
        interval = n;
    outputValue(0) = advance(getInputValue(1));
}

void Counter::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(OscMethods::min_set);
    methods.push_back(OscMethods::max_set);
}

bool Counter::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == OscMethods::min_set)
        help = "Set the min value:\n[int]";
    else if (method == OscMethods::max_set)
        help = "Set the max value:\n[int]";
    else
        return false;
    return true;
}

void Counter::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> pieces;
    splitString(address, "/", pieces);
    // Only the last address segment selects the method; other methods go to the base class.
    const std::string method = pieces.empty() ? std::string() : pieces.back();
    int32_t id = -1;
    if (method == OscMethods::min_set)
        id = ParameterMinValue;
    else if (method == OscMethods::max_set)
        id = ParameterMaxValue;
    else
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    Parameter* bound = getParameter(id);
    // A missing parameter, an empty list or a first argument that is not an Int32 leaves the
    // bounds unchanged.
    if (!bound || arguments.empty() || arguments[0].kind != OSCArgument::Int32)
        return;
    setParameterInt(bound, arguments[0].intValue);
    fireParameterUpdate(bound, true);
}

} // namespace zentor
