#pragma once
// The contract between a parameter-bound control and its owner (a panel, or
// the editor window for its own lists): the control asks for the parameter
// behind it, by the control itself (an owner with more controls than window
// ids binds them by object) or by its window id. On top of that the five
// actions of the parameter context menu. Each action does nothing (false)
// for a control bound to no parameter. GUI thread only.

#include <cstdint>

class wxWindow;

namespace zentor
{

class Parameter;

// The decibel floor: what a gain of 0 (or a minimum of 0) is shown and
// bounded as, so that no infinity or NaN reaches a dialog or a bound.
constexpr double decibelFloor = -9999.0;
// 20 log10(gain), never below the floor (also for 0, a negative gain or NaN).
double gainToDecibels(double gain);

class ControlListener
{
public:
    virtual ~ControlListener() = default;
    // The parameter edited by the control with this window id, or null.
    virtual Parameter* getControlParameter(int controlId) = 0;
    // The parameter edited by the control, or null; by default the one of
    // its window id.
    virtual Parameter* getParameterOfControl(const wxWindow& control);

    // "Reset to default value": false when the default text is no number;
    // a default outside the range changes nothing (true).
    bool resetParameterToDefault(int controlId);
    // "Set value": asks for a number (decibels for a gain shown in dB) and
    // sets it when it changed and lies in the range.
    bool editParameterValue(int controlId);
    // "Manage parameter links": the links dialog, when there are links.
    bool manageParameterLinks(int controlId);
    // "Remove all parameter links (to)": the links that end at the parameter.
    bool removeLinksToParameter(int controlId);
    // "Remove all parameter links (from)": the links that start at it.
    bool removeLinksFromParameter(int controlId);

    // The same actions on the parameter itself (null: false).
    static bool resetParameterToDefault(Parameter* parameter);
    static bool editParameterValue(Parameter* parameter);
    static bool manageParameterLinks(Parameter* parameter);
    static bool removeLinksToParameter(Parameter* parameter);
    static bool removeLinksFromParameter(Parameter* parameter);

private:
    static bool removeLinks(Parameter* parameter, bool toParameter);
};

} // namespace zentor
