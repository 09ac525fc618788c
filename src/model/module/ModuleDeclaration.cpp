/*
 * Turns the chained declarations of a module's constructor into Parameter objects. The add
 * operations fill a ParameterSettings with the defaults of their kind and return a declaration
 * holding it, whose setters then change those settings. The destructor, parameter() or a copy
 * leads to commit(), which constructs the Parameter and hands it to the owning module. Once it is
 * made, further setters run commit() again, which rebuilds the object at the same address from the
 * full settings. Settings therefore act in the order they are written, the last one winning.
 */
#include "model/module/ModuleDeclaration.h"

#include "foundation/CheckedConversion.h"
#include "foundation/Constants.h"
#include "foundation/Translation.h"
#include "model/module/Trunel.h"
#include "model/parameters/ParameterSource.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace zentor
{

namespace
{

// Fields not set here keep the defaults of ParameterSettings. Both names are kept because
// untranslated() goes back to the written one after the translation has been made.
ParameterSettings settingsOf(ParameterKind kind, int32_t id, const std::string& name, int32_t guiType)
{
    ParameterSettings settings;
    settings.kind = kind;
    settings.id = id;
    settings.writtenName = name;
    settings.name = translate(name);
    settings.guiType = guiType;
    return settings;
}

} // namespace

ParameterDeclaration::ParameterDeclaration(ParameterSource& owner, ParameterSettings declaredSettings)
    : settings(std::move(declaredSettings)), owner(&owner), uncaughtAtStart(std::uncaught_exceptions())
{
    // Tested before anything is made. As the constructor throws, the destructor does not run, so a
    // refused declaration leaves the owner as it was.
    if (owner.getParameter(settings.id))
        throw std::logic_error("parameter " + std::to_string(settings.id) + " declared twice");
}

ParameterDeclaration::ParameterDeclaration(const ParameterDeclaration& other)
    : settings(other.settings), owner(other.owner), uncaughtAtStart(std::uncaught_exceptions())
{
    // Without this commit both copies would hold a null `declared`, and both destructors would
    // make and adopt a parameter of the same id. A moved-from source has no owner, so its copy
    // makes nothing either.
    if (owner)
        const_cast<ParameterDeclaration&>(other).commit();
    declared = other.declared;
}

ParameterDeclaration::ParameterDeclaration(ParameterDeclaration&& other) noexcept
    : settings(std::move(other.settings)), owner(other.owner), declared(other.declared),
      uncaughtAtStart(other.uncaughtAtStart)
{
    // A null owner makes the destructor of the moved-from declaration return early, so the
    // parameter is made once, by the new holder.
    other.owner = nullptr;
    other.declared = nullptr;
}

// A declaration left by an exception makes nothing. Running out of memory
// here ends the program, as anywhere in a constructor's declarations.
ParameterDeclaration::~ParameterDeclaration()
{
    // The count is compared rather than tested for zero, so a declaration begun while another
    // exception is already unwinding still works: begun at 1 and ended at 1 it commits, begun at 0
    // and ended at 1 it is given up.
    if (!owner || declared || std::uncaught_exceptions() > uncaughtAtStart)
        return;
    try
    {
        commit();
    }
    catch (...)
    {
        std::terminate();
    }
}

Parameter& ParameterDeclaration::parameter()
{
    // Later calls return the existing object without a rebuild, so changes made through the
    // reference last until the next setter.
    if (!declared)
        commit();
    return *declared;
}

void ParameterDeclaration::changed()
{
    // Before the first commit a setter just edits the settings, so a chain of four setters in one
    // statement still constructs one Parameter.
    if (declared)
        commit();
}

void ParameterDeclaration::setMirror(ValueMirror::Target target, void* atomic, bool inRange)
{
    // There is one mirror per parameter, so a second mirror call replaces the first. The atomic is
    // kept as a void pointer, and `target` has to name its real type.
    settings.mirror.target = target;
    settings.mirror.atomic = atomic;
    settings.mirror.clamped = inRange;
}

// Constructs the parameter of the settings in `storage`, which holds no
// live object, with the constructor of its kind.
Parameter* ParameterDeclaration::construct(void* storage) const
{
    const ParameterSettings& s = settings;
    Parameter* made = nullptr;
    // The type of the default value picks the constructor: bool, string, int32_t or double. The
    // global placement form is written out because Parameter has an operator new of its own.
    if (s.kind == ParameterKind::Bool)
        made = ::new (storage) Parameter(owner, s.id, s.name, s.toggle, s.guiType, s.shown, s.curve);
    else if (s.kind == ParameterKind::Text)
        made = ::new (storage) Parameter(owner, s.id, s.name, s.text, s.guiType, s.shown, s.unit, s.curve);
    else if (s.kind == ParameterKind::Int)
        made = ::new (storage) Parameter(owner, s.id, s.name, s.integer, s.guiType, s.shown, s.unit,
                                         static_cast<int32_t>(s.min), static_cast<int32_t>(s.max), s.curve);
    else
        made = ::new (storage) Parameter(owner, s.id, s.name, s.number, s.guiType, s.shown, s.unit,
                                         s.decimals, s.min, s.max, s.step, s.curve, std::string());
    if (!s.choices.empty())
        made->addChoices(s.choices);
    if (s.sharedChoices)
    {
        made->setAttribute(ParameterAttributes::useCachedChoice, "1");
        if (s.sharedChoicesName)
            made->setAttribute(ParameterAttributes::cachedChoiceName, s.sharedChoicesName);
    }
    if (s.mirror.target != ValueMirror::Target::None)
    {
        // The limits are taken from the settings at construction, not when the mirror was named,
        // so mirrorInRange(a).range(1, 32) still clamps to 1 and 32.
        ValueMirror mirror = s.mirror;
        mirror.lowest = saturatingCast<int32_t>(s.min);
        mirror.highest = saturatingCast<int32_t>(s.max);
        made->setMirror(mirror);
        made->publishMirror();
    }
    return made;
}

// The first time the parameter goes to the owner; afterwards it is made
// again in its own storage, so the owner and whoever took parameter() keep
// the one object, which now shows every setting. Running out of memory then
// ends the program: the storage would hold no parameter for the owner to
// delete.
void ParameterDeclaration::commit()
{
    if (!declared)
    {
        // The storage is obtained apart from the construction, so that construct() can serve both
        // the first making and the rebuild in place.
        void* storage = Parameter::operator new(sizeof(Parameter));
        Parameter* made = nullptr;
        try
        {
            made = construct(storage);
        }
        catch (...)
        {
            Parameter::operator delete(storage, sizeof(Parameter));
            throw;
        }
        owner->adoptParameter(std::unique_ptr<Parameter>(made));
        // Set after the owner has taken the parameter, so that `declared` does not point to an
        // object nobody owns if the adoption throws.
        declared = made;
        return;
    }
    // No setter changes the id, so the entry under which the owner keeps this address stays right
    // through the rebuild.
    declared->~Parameter();
    try
    {
        declared = construct(declared);
    }
    catch (...)
    {
        std::terminate();
    }
}

NumberDeclaration& NumberDeclaration::range(double minimum, double maximum)
{
    settings.min = minimum;
    settings.max = maximum;
    return done();
}

NumberDeclaration& NumberDeclaration::step(double increment)
{
    settings.step = increment;
    return done();
}

NumberDeclaration& NumberDeclaration::decimals(uint16_t count)
{
    settings.decimals = count;
    return done();
}

NumberDeclaration& NumberDeclaration::defaultValue(double value)
{
    settings.number = value;
    return done();
}

NumberDeclaration& NumberDeclaration::mirror(std::atomic<float>& value)
{
    setMirror(ValueMirror::Target::Float, &value);
    return done();
}

NumberDeclaration& NumberDeclaration::mirror(std::atomic<double>& value)
{
    setMirror(ValueMirror::Target::Double, &value);
    return done();
}

IntegerDeclaration& IntegerDeclaration::range(int32_t minimum, int32_t maximum)
{
    // The limits are stored as doubles, which hold each int32_t exactly, so construct() gets the
    // same numbers back.
    settings.min = minimum;
    settings.max = maximum;
    return done();
}

IntegerDeclaration& IntegerDeclaration::defaultValue(int32_t value)
{
    settings.integer = value;
    return done();
}

IntegerDeclaration& IntegerDeclaration::choices(const SharedChoiceList& list)
{
    settings.guiType = GuiType::Choice;
    // The texts are copied, but the name stays a bare pointer that construct() reads again on a
    // rebuild.
    settings.choices = *list.choices;
    settings.sharedChoices = true;
    settings.sharedChoicesName = list.name;
    return done();
}

ToggleDeclaration& ToggleDeclaration::defaultValue(bool on)
{
    settings.toggle = on;
    return done();
}

TextDeclaration& TextDeclaration::defaultValue(const std::string& text)
{
    settings.text = text;
    return done();
}

// --- The module base's declarations ---

NumberDeclaration Trunel::addNumber(int32_t id, const std::string& name)
{
    return NumberDeclaration(*this, settingsOf(ParameterKind::Number, id, name, GuiType::Slider));
}

NumberDeclaration Trunel::addChoice(int32_t id, const std::string& name,
                                    const std::vector<std::string>& choices)
{
    ParameterSettings settings = settingsOf(ParameterKind::Number, id, name, GuiType::Choice);
    settings.decimals = 0;
    // Three choices give a range of 0 to 2. The empty list is handled apart because size() - 1
    // would wrap round to a huge unsigned number.
    settings.max = choices.empty() ? 0.0 : static_cast<double>(choices.size() - 1);
    settings.step = 1.0;
    for (const std::string& choice : choices)
        settings.choices.push_back(translate(choice));
    return NumberDeclaration(*this, std::move(settings));
}

ToggleDeclaration Trunel::addToggle(int32_t id, const std::string& name)
{
    return ToggleDeclaration(*this, settingsOf(ParameterKind::Bool, id, name, GuiType::Checkbox));
}

NumberDeclaration Trunel::addChoice(int32_t id, const std::string& name, const SharedChoiceList& list)
{
    ParameterSettings settings = settingsOf(ParameterKind::Number, id, name, GuiType::Choice);
    settings.decimals = 0;
    const size_t count = list.choices->size();
    settings.max = count == 0 ? 0.0 : static_cast<double>(count - 1);
    settings.step = 1.0;
    // Taken over without translate(), unlike the texts of the other addChoice().
    settings.choices = *list.choices;
    settings.sharedChoices = true;
    settings.sharedChoicesName = list.name;
    return NumberDeclaration(*this, std::move(settings));
}

IntegerDeclaration Trunel::addInteger(int32_t id, const std::string& name)
{
    ParameterSettings settings = settingsOf(ParameterKind::Int, id, name, GuiType::Slider);
    // Replaces the general default maximum of 1, which would leave a whole number two values.
    settings.max = 100.0;
    settings.step = 1.0;
    return IntegerDeclaration(*this, std::move(settings));
}

TextDeclaration Trunel::addText(int32_t id, const std::string& name)
{
    return TextDeclaration(*this, settingsOf(ParameterKind::Text, id, name, GuiType::Textbox));
}

void Trunel::addAudioInputs(int32_t count)
{
    // Adds to the channels already there: calls with 1 and then 2 give three inputs.
    setChannelCount(ChannelDirectionInput, ChannelKindAudio,
                    getChannelCount(ChannelDirectionInput, ChannelKindAudio) + count);
}

void Trunel::addAudioOutputs(int32_t count)
{
    setChannelCount(ChannelDirectionOutput, ChannelKindAudio,
                    getChannelCount(ChannelDirectionOutput, ChannelKindAudio) + count);
}

void Trunel::addMIDIInputs(int32_t count)
{
    setChannelCount(ChannelDirectionInput, ChannelKindMIDI,
                    getChannelCount(ChannelDirectionInput, ChannelKindMIDI) + count);
}

void Trunel::addMIDIOutputs(int32_t count)
{
    setChannelCount(ChannelDirectionOutput, ChannelKindMIDI,
                    getChannelCount(ChannelDirectionOutput, ChannelKindMIDI) + count);
}

void Trunel::nameInput(int32_t index, const std::string& text)
{
    // The index counts within the direction alone, as no channel kind is given.
    setChannelName(ChannelDirectionInput, index, translate(text));
}

void Trunel::nameOutput(int32_t index, const std::string& text)
{
    setChannelName(ChannelDirectionOutput, index, translate(text));
}

} // namespace zentor
