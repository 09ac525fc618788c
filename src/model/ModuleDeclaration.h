#pragma once
// The declarations of a module's parameters, written in its constructor one
// line per parameter, in the order and with the texts of its parameter table:
//
//   addChoice(ParameterWaveType, "Wave Type", {"Sine", "Triangular", "Saw"});
//   addToggle(ParameterBandLimited, "Band Limited").defaultValue(true);
//   addNumber(ParameterFrequency, "Frequency").range(0, 20000).unit("Hz").curve(DisplayCurve::Frequency);
//   addText(ParameterLabel, "Label").defaultValue("untitled");
//
// The add operations belong to the module base (Trunel); they return one of
// the declarations below, whose settings chain. Each setting makes the
// parameter afresh with the Parameter constructor of its kind, in the same
// object, so a declared parameter is exactly what that constructor makes of
// the settings and a reference taken from parameter() stays valid (what was
// changed through it is replaced by a later setting). The module owns its
// parameters from the add on; the base deletes them.
//
// The name and the choice texts pass through the message catalog once, when
// declared; a unit is kept as written. Declaring an id the module already has
// (a built-in one included) throws std::logic_error. GUI thread, constructors
// only: nothing may link to a parameter while it is being declared.

#include "model/Parameter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{

class ParameterSource;

// The constructor arguments of one parameter, each kind's unused ones left.
struct ParameterSettings
{
    ParameterKind kind = ParameterKind::Number;
    int32_t id = 0;
    std::string name;
    int32_t guiType = GuiType::Slider;
    // Exposed and visible.
    bool shown = true;
    std::string unit;
    uint16_t decimals = 2;
    double min = 0.0;
    double max = 1.0;
    double step = 0.01;
    DisplayCurve curve = DisplayCurve::Linear;
    double number = 0.0;
    bool toggle = false;
    std::string text;
    std::vector<std::string> choices;
};

class ParameterDeclaration
{
public:
    // The parameter as declared so far; a later setting makes it afresh in
    // the same object.
    Parameter& parameter() const { return *declared; }

protected:
    // Makes the parameter; throws std::logic_error when the owner has the id.
    ParameterDeclaration(ParameterSource& owner, ParameterSettings settings);
    // Makes the parameter afresh from the settings, in its own storage.
    void declare();

    ParameterSettings settings;

private:
    ParameterSource* owner;
    Parameter* declared = nullptr;
};

// A Number parameter. addNumber: a slider from 0 to 1, step 0.01, two
// decimals, default 0, linear, no unit. addChoice: a drop-down choice of
// whole numbers from 0 to the last choice's index, step 1, default 0.
class NumberDeclaration : public ParameterDeclaration
{
public:
    NumberDeclaration(ParameterSource& owner, ParameterSettings settings)
        : ParameterDeclaration(owner, std::move(settings))
    {
    }

    // The range, and the user range with it.
    NumberDeclaration& range(double minimum, double maximum);
    NumberDeclaration& step(double increment);
    NumberDeclaration& decimals(uint16_t count);
    NumberDeclaration& unit(const std::string& text);
    NumberDeclaration& curve(DisplayCurve displayCurve);
    // The default is not clamped into the range; its text follows it.
    NumberDeclaration& defaultValue(double value);
    NumberDeclaration& control(int32_t guiType);
    // Neither exposed nor visible: no link, OSC address or control.
    NumberDeclaration& hidden();
};

// A Bool parameter: a check box, off, linear.
class ToggleDeclaration : public ParameterDeclaration
{
public:
    ToggleDeclaration(ParameterSource& owner, ParameterSettings settings)
        : ParameterDeclaration(owner, std::move(settings))
    {
    }

    ToggleDeclaration& defaultValue(bool on);
    ToggleDeclaration& control(int32_t guiType);
    ToggleDeclaration& hidden();
};

// A Text parameter: a text box, empty, locked for random.
class TextDeclaration : public ParameterDeclaration
{
public:
    TextDeclaration(ParameterSource& owner, ParameterSettings settings)
        : ParameterDeclaration(owner, std::move(settings))
    {
    }

    TextDeclaration& defaultValue(const std::string& text);
    TextDeclaration& control(int32_t guiType);
    TextDeclaration& hidden();
};

} // namespace zentor
