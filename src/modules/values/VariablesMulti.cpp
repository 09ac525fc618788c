/*
 * Keeps a bank of numeric parameters and turns them into constant or index-selected audio signals.
 * The constructor gives each parameter its bank position as id, so parameterUpdate can pass an id
 * straight to readValue as an index. readValue copies the parameter into the atomic array, and
 * process takes its numbers from that array alone.
 */
#include "modules/values/VariablesMulti.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

namespace zentor
{

VariablesMulti::VariablesMulti(unsigned int bankSize, bool indexed)
    : count(int32_t(bankSize)), indexed(indexed), values(new std::atomic<double>[bankSize])
{
    char number[16];
    // A bank of 8 reads "08" in the type name, while the id below ends in "_8".
    std::snprintf(number, sizeof number, "%02u", bankSize);
    setTypeName(std::string(indexed ? "Indexed VariablesMulti " : "VariablesMulti ") + number);
    setTypeId(std::string(indexed ? "com.zentor.VariablesMulti2" : "com.zentor.VariablesMulti") + "_" +
              std::to_string(bankSize));
    setName("Variables Multi");
    if (indexed)
        addAudioInputs(1);
    addAudioOutputs(indexed ? 1 : count);
    const std::string label = translate("Value ");
    for (int32_t i = 0; i < count; ++i)
    {
        // The allocation passes no initial values, so each atomic gets a definite one here.
        values[size_t(i)].store(0.0, std::memory_order_relaxed);
        std::snprintf(number, sizeof number, "%3d", int(i));
        // The label is translated already; the declaration's catalog pass
        // leaves a text it does not know as it is.
        Parameter& value =
            addNumber(i, label + number).range(-FLT_MAX, FLT_MAX).step(0.01).decimals(5).parameter();
        value.setUserMin(0.0);
        value.setUserMax(1.0);
        value.setDefaultUserRange(0.0, 1.0);
    }
}

void VariablesMulti::nameChannels()
{
    if (indexed)
        setChannelName(ChannelDirectionInput, 0,
                       translate("Index of value to use [0,") + std::to_string(count - 1) + "]");
}

void VariablesMulti::readValue(int32_t index)
{
    // Stays 0.0, and is stored as such, when there is no parameter at this position.
    double read = 0.0;
    if (Parameter* parameter = getParameter(index))
        parameter->getValue(read);
    values[size_t(index)].store(read, std::memory_order_relaxed);
}

void VariablesMulti::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Once the channels exist the whole bank is read afresh. Other ids outside 0 to count - 1 are
    // ignored.
    if (id == BuiltinParameter::ChannelsCreated)
        for (int32_t i = 0; i < count; ++i)
            readValue(i);
    else if (id >= 0 && id < count)
        readValue(id);
}

void VariablesMulti::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    if (!indexed)
    {
        for (int32_t i = 0; i < count; ++i)
            std::fill_n(getSampleOut(i), frames, float(getValue(i)));
        return;
    }
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    for (uint32_t n = 0; n < frames; ++n)
    {
        // With a bank of 8, an input of 7.9 picks value 7 and 8.0 gives 0.0. The value is loaded
        // again for each sample.
        const int32_t k = truncateToInt32(in[n]);
        out[n] = k >= 0 && k < count ? float(getValue(k)) : 0.0f;
    }
}

ContainedGUI* VariablesMulti::createGUI(wxWindow* window)
{
    // A factory that returns null for the panel also leads to the generic one.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("VariablesMultiGUI", *this, window, count))
            return panel;
    return Trunel::createGUI(window);
}

} // namespace zentor
