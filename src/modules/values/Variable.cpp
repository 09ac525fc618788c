/*
 * Sends one parameter out as a constant signal. parameterUpdate reads the parameter and stores it
 * in atomics, so that process and computeValues only load a ready float and never touch the
 * parameter.
 */
#include "modules/values/Variable.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <memory>

namespace zentor
{

Variable::Variable(bool integer, int) : integer(integer)
{
    setTypeName(integer ? "Variable (Int)" : "Variable");
    setName(integer ? "Int Variable" : "Variable");
    addAudioOutputs(1);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock);
    Parameter* declared = nullptr;
    if (integer)
        declared =
            &addInteger(0, "Value").range(-2147483647, 2147483647).curve(DisplayCurve::Stepped).parameter();
    else
        declared = &addNumber(0, "Value").range(-FLT_MAX, FLT_MAX).step(0.01).decimals(5).parameter();
    const double top = integer ? 100.0 : 1.0;
    // The user range starts at 0 to 100 or 0 to 1, far narrower than the full range declared
    // above.
    declared->setUserMin(0.0);
    declared->setUserMax(top);
    declared->setDefaultUserRange(0.0, top);
}

void Variable::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id != BuiltinParameter::ChannelsCreated && id != 0)
        return;
    Parameter* held = getParameter(0);
    double read = 0.0;
    if (integer)
    {
        // Read as an int and then widened, which a double holds exactly.
        int whole = 0;
        held->getValue(whole);
        read = whole;
    }
    else
        held->getValue(read);
    value.store(read, std::memory_order_relaxed);
    // Narrowing to float rounds large whole numbers: 16777217 goes out as 16777216.
    output.store(static_cast<float>(read), std::memory_order_relaxed);
}

void Variable::process()
{
    const float v = output.load(std::memory_order_relaxed);
    float* out = getSampleOut(0);
    // Each fill writes one value to the whole block, so the first sample stands for the rest and
    // an unchanged value costs no fill.
    if (out[0] == v)
        return;
    std::fill_n(out, getDSPInfo()->blockSize, v);
}

void Variable::computeValues()
{
    outputValue(0) = output.load(std::memory_order_relaxed);
}

ContainedGUI* Variable::createGUI(wxWindow* window)
{
    // A missing factory and a factory that returns null both end at the generic panel.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("VariableGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

} // namespace zentor
