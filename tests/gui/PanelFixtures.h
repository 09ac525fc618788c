/*
 * Builds a module's parameter list one call at a time, so that a test states exactly which
 * controls a panel has to lay out. Each builder constructs a Parameter of one value type, hands it
 * over through adoptParameter and returns a reference to the adopted object. The builders share
 * one id counter, so the order of the calls is the order of the ids.
 */
#pragma once
// A module whose parameters a test lists, for the generic parameter panel:
// numbers, integers, texts, flags with a control kind each, ids from 0 on.

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/TestModules.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

class PanelModule : public GainModule
{
public:
    // The GUI is closed here, while the parameters it shows still exist.
    ~PanelModule() override { closeGUI(); }

    Parameter& number(const std::string& name, int32_t kind, double value = 0.5, double minimum = 0.0,
                      double maximum = 1.0, uint16_t decimals = 2, DisplayCurve curve = DisplayCurve::Linear)
    {
        return adoptParameter(std::make_unique<Parameter>(this, nextId++, name, value, kind, true,
                                                          std::string(), decimals, minimum, maximum, 0.01,
                                                          curve, std::string()));
    }
    Parameter& integer(const std::string& name, int32_t kind, int32_t value, int32_t minimum, int32_t maximum)
    {
        // The int32_t value picks the Parameter constructor for integers, which takes a range but
        // no decimals.
        return adoptParameter(std::make_unique<Parameter>(
            this, nextId++, name, value, kind, true, std::string(), minimum, maximum, DisplayCurve::Linear));
    }
    Parameter& text(const std::string& name, int32_t kind, const std::string& value,
                    const std::vector<std::string>& choices = {})
    {
        Parameter& made = adoptParameter(std::make_unique<Parameter>(this, nextId++, name, value, kind, true,
                                                                     std::string(), DisplayCurve::Linear));
        // The choices can only be added to a finished parameter, so the value is set again once
        // the list holding it exists.
        if (!choices.empty())
        {
            made.addChoices(choices);
            made.setValue(value);
        }
        return made;
    }
    Parameter& flag(const std::string& name, int32_t kind, bool value = false)
    {
        return adoptParameter(
            std::make_unique<Parameter>(this, nextId++, name, value, kind, true, DisplayCurve::Linear));
    }
    void setColumns(int columns) { getParameter(BuiltinParameter::NumColumns)->setValue(double(columns)); }
    std::vector<Parameter*> all()
    {
        // Collected anew at each call, so a vector taken earlier does not show parameters added
        // later.
        ParameterList list;
        collectParameters(list);
        return list;
    }

private:
    // Counts up from 0, while built-in parameters have negative ids, so the two ranges do not
    // meet.
    int32_t nextId = 0;
};

} // namespace zentor::test
