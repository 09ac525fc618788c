#pragma once
// The declarations of a module's parameters, written in its constructor one
// line per parameter, in the order and with the texts of its parameter table:
//
//   addChoice(ParameterWaveType, "Wave Type", {"Sine", "Triangular", "Saw"});
//   addToggle(ParameterBandLimited, "Band Limited").defaultValue(true);
//   addNumber(ParameterFrequency, "Frequency").range(0, 20000).unit("Hz").curve(DisplayCurve::Frequency);
//   addInteger(ParameterLength, "Length").range(1, 32).defaultValue(32).curve(DisplayCurve::Stepped);
//   addChoice(ParameterNote, "Note", SharedChoiceList("MIDINotes", noteLabels));
//   addText(ParameterLabel, "Label").defaultValue("untitled");
//
// The add operations belong to the module base (Trunel); they return one of
// the declarations below, whose settings chain. The parameter is made once,
// with the Parameter constructor of its kind, when the declaration ends (the
// end of the statement) or when parameter() is first asked; a setting after
// that makes it afresh in the same object, so a reference taken from
// parameter() stays valid and shows every setting (what was changed through
// it is replaced by a later setting). The module owns its parameters from
// then on; the base deletes them.
//
// mirror(atomic) names an atomic of the module that follows the value: the
// module base stores the value there when its channels are made and before
// each parameterUpdate of it, so a processing thread reads the atomic and the
// module needs no update code of its own for that value.
//
// The name and the choice texts pass through the message catalog once, when
// declared (untranslated() keeps the name as written; a shared list's texts
// are kept as they are); a unit is kept as written. Declaring an id the
// module already has (a built-in one included) throws std::logic_error. GUI
// thread, constructors only: nothing may link to a parameter while it is
// being declared.

#include "model/parameters/Parameter.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{

class ParameterSource;

// A choice list many parameters show, which editors keep once under its
// name (the "cachedChoiceName" attribute; none for a null name). The list
// must outlive the declaration.
struct SharedChoiceList
{
    SharedChoiceList(const char* listName, const std::vector<std::string>& list)
        : name(listName), choices(&list)
    {
    }

    const char* name;
    const std::vector<std::string>* choices;
};

// The constructor arguments of one parameter, each kind's unused ones left.
struct ParameterSettings
{
    ParameterKind kind = ParameterKind::Number;
    int32_t id = 0;
    std::string name;
    // The name as the module wrote it, before the catalog.
    std::string writtenName;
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
    int32_t integer = 0;
    bool toggle = false;
    std::string text;
    std::vector<std::string> choices;
    // Marks the choices as a shared list, named by sharedChoicesName.
    bool sharedChoices = false;
    const char* sharedChoicesName = nullptr;
    ValueMirror mirror;
};

class ParameterDeclaration
{
public:
    ~ParameterDeclaration();
    // A copy ends the declaration it copies first; both then name the one
    // parameter. A move hands the declaration on; the moved-from makes none.
    ParameterDeclaration(const ParameterDeclaration& other);
    ParameterDeclaration(ParameterDeclaration&& other) noexcept;
    ParameterDeclaration& operator=(const ParameterDeclaration&) = delete;
    ParameterDeclaration& operator=(ParameterDeclaration&&) = delete;

    // The parameter as declared so far; made now if it is not yet.
    Parameter& parameter();

protected:
    // Throws std::logic_error when the owner has the id.
    ParameterDeclaration(ParameterSource& owner, ParameterSettings settings);
    // After a setting: a parameter already made is made afresh.
    void changed();
    void setMirror(ValueMirror::Target target, void* atomic, bool inRange = false);

    ParameterSettings settings;

private:
    // Makes the parameter (the first time, and adopts it) or makes it afresh.
    void commit();
    Parameter* construct(void* storage) const;

    ParameterSource* owner;
    Parameter* declared = nullptr;
    int uncaughtAtStart;
};

// The settings every kind has.
template <class Self> class CommonDeclaration : public ParameterDeclaration
{
public:
    Self& control(int32_t guiType)
    {
        settings.guiType = guiType;
        return done();
    }
    // Neither exposed nor visible: no link, OSC address or control.
    Self& hidden()
    {
        settings.shown = false;
        return done();
    }
    // The name as written, not through the catalog.
    Self& untranslated()
    {
        settings.name = settings.writtenName;
        return done();
    }
    // The value read as a switch (a number: on from one half).
    Self& mirror(std::atomic<bool>& value)
    {
        setMirror(ValueMirror::Target::Bool, &value);
        return done();
    }

protected:
    using ParameterDeclaration::ParameterDeclaration;
    Self& done()
    {
        changed();
        return static_cast<Self&>(*this);
    }
};

// The settings of the numeric kinds.
template <class Self> class NumericDeclaration : public CommonDeclaration<Self>
{
public:
    Self& unit(const std::string& text)
    {
        this->settings.unit = text;
        return this->done();
    }
    Self& curve(DisplayCurve displayCurve)
    {
        this->settings.curve = displayCurve;
        return this->done();
    }
    // The value as a whole number (a choice's index).
    Self& mirror(std::atomic<int32_t>& value)
    {
        this->setMirror(ValueMirror::Target::Int, &value);
        return this->done();
    }
    // The whole number clamped into the range.
    Self& mirrorInRange(std::atomic<int32_t>& value)
    {
        this->setMirror(ValueMirror::Target::Int, &value, true);
        return this->done();
    }

protected:
    using CommonDeclaration<Self>::CommonDeclaration;

public:
    using CommonDeclaration<Self>::mirror;
};

// A Number parameter. addNumber: a slider from 0 to 1, step 0.01, two
// decimals, default 0, linear, no unit. addChoice: a drop-down choice of
// whole numbers from 0 to the last choice's index, step 1, default 0.
class NumberDeclaration : public NumericDeclaration<NumberDeclaration>
{
public:
    NumberDeclaration(ParameterSource& owner, ParameterSettings settings)
        : NumericDeclaration(owner, std::move(settings))
    {
    }
    using NumericDeclaration::mirror;

    // The range, and the user range with it.
    NumberDeclaration& range(double minimum, double maximum);
    NumberDeclaration& step(double increment);
    NumberDeclaration& decimals(uint16_t count);
    // The default is not clamped into the range; its text follows it.
    NumberDeclaration& defaultValue(double value);
    NumberDeclaration& mirror(std::atomic<float>& value);
    NumberDeclaration& mirror(std::atomic<double>& value);
};

// An Int parameter. addInteger: a slider of whole numbers from 0 to 100,
// step 1, default 0, linear, no unit.
class IntegerDeclaration : public NumericDeclaration<IntegerDeclaration>
{
public:
    IntegerDeclaration(ParameterSource& owner, ParameterSettings settings)
        : NumericDeclaration(owner, std::move(settings))
    {
    }

    // The range, and the user range with it.
    IntegerDeclaration& range(int32_t minimum, int32_t maximum);
    IntegerDeclaration& defaultValue(int32_t value);
    // A drop-down choice of the list's texts; the range stays as declared.
    IntegerDeclaration& choices(const SharedChoiceList& list);
};

// A Bool parameter: a check box, off, linear.
class ToggleDeclaration : public CommonDeclaration<ToggleDeclaration>
{
public:
    ToggleDeclaration(ParameterSource& owner, ParameterSettings settings)
        : CommonDeclaration(owner, std::move(settings))
    {
    }

    ToggleDeclaration& defaultValue(bool on);
};

// A Text parameter: a text box, empty, locked for random.
class TextDeclaration : public CommonDeclaration<TextDeclaration>
{
public:
    TextDeclaration(ParameterSource& owner, ParameterSettings settings)
        : CommonDeclaration(owner, std::move(settings))
    {
    }

    TextDeclaration& defaultValue(const std::string& text);
};

} // namespace zentor
