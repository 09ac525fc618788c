/*
 * Records parameter settings by id in five maps and later replays them on a module in a fixed
 * order. Ranges go first, so value texts meet the final range, and the store ends empty, so a
 * second apply does nothing until more is recorded.
 */
#include "model/parameters/LateParameters.h"

#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"

namespace zentor
{

LateParameters::~LateParameters()
{
    clear();
}

void LateParameters::setMutationMin(int32_t id, double value)
{
    // emplace leaves an existing entry alone: 0.2 and then 0.5 for one id keeps 0.2 until clear.
    userMinValues.emplace(id, value);
}

void LateParameters::setMutationMax(int32_t id, double value)
{
    userMaxValues.emplace(id, value);
}

void LateParameters::setMutationFlag(int32_t id, bool locked)
{
    lockValues.emplace(id, locked);
}

void LateParameters::setMutationFactor(int32_t id, double value)
{
    mutationValues.emplace(id, value);
}

void LateParameters::setValueText(int32_t id, const std::string& text)
{
    valueTexts.emplace(id, text);
}

void LateParameters::clear()
{
    userMinValues.clear();
    userMaxValues.clear();
    lockValues.clear();
    mutationValues.clear();
    valueTexts.clear();
}

void LateParameters::applyLateParameters(ParameterSource& module, bool withValueTexts)
{
    for (const auto& entry : userMinValues)
        if (Parameter* parameter = module.getParameter(entry.first))
            parameter->setUserMin(entry.second);
    for (const auto& entry : userMaxValues)
        if (Parameter* parameter = module.getParameter(entry.first))
            parameter->setUserMax(entry.second);
    // With an old range of 0 to 1 and a recorded one of 5 to 10, the minimum 5 fits only once the
    // maximum is 10.
    for (const auto& entry : userMinValues)
        if (Parameter* parameter = module.getParameter(entry.first))
            parameter->setUserMin(entry.second);
    if (withValueTexts)
        for (const auto& entry : valueTexts)
            if (Parameter* parameter = module.getParameter(entry.first))
            {
                parameter->setValue(entry.second);
                // The loop is still walking valueTexts, so nothing called from here may clear this
                // store.
                module.fireParameterUpdate(parameter, true);
            }
    for (const auto& entry : lockValues)
        if (Parameter* parameter = module.getParameter(entry.first))
            parameter->setLockedForRandom(entry.second);
    for (const auto& entry : mutationValues)
        if (Parameter* parameter = module.getParameter(entry.first))
            parameter->setMutationFactor(entry.second);
    // Entries whose id found no parameter are dropped too.
    clear();
}

} // namespace zentor
