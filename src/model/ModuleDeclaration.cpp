/*
 * Builds a module's parameters out of declared settings. An add operation fills a
 * ParameterSettings, and the declaration's constructor makes the Parameter from it, gives it to
 * the owner and keeps a plain pointer. Each chained setting then changes its fields and calls
 * declare(), which destroys the parameter and constructs it again at the same address. The
 * settings are the lasting state and the Parameter is derived from them, so a setting has to be
 * stored before declare() runs.
 */
#include "model/ModuleDeclaration.h"

#include "foundation/Translation.h"
#include "model/ParameterSource.h"
#include "model/Trunel.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace zentor
{

namespace
{

// Constructs the parameter of the settings in `storage`, which holds no
// live object, with the constructor of its kind.
Parameter* constructParameter(void* storage, ParameterSource& owner, const ParameterSettings& s)
{
    // Number is the fallback: a kind that is neither Bool nor Text takes the last constructor.
    Parameter* made = nullptr;
    if (s.kind == ParameterKind::Bool)
        made = ::new (storage) Parameter(&owner, s.id, s.name, s.toggle, s.guiType, s.shown, s.curve);
    else if (s.kind == ParameterKind::Text)
        made = ::new (storage) Parameter(&owner, s.id, s.name, s.text, s.guiType, s.shown, s.unit, s.curve);
    else
        made = ::new (storage) Parameter(&owner, s.id, s.name, s.number, s.guiType, s.shown, s.unit,
                                         s.decimals, s.min, s.max, s.step, s.curve, std::string());
    // The choices are no constructor argument, so each remake adds them again from the settings.
    if (!s.choices.empty())
        made->addChoices(s.choices);
    return made;
}

// Translating here, before the settings are stored, keeps it to one pass: declare() reuses the
// translated name however many settings are chained.
ParameterSettings settingsOf(ParameterKind kind, int32_t id, const std::string& name, int32_t guiType)
{
    ParameterSettings settings;
    settings.kind = kind;
    settings.id = id;
    settings.name = translate(name);
    settings.guiType = guiType;
    return settings;
}

} // namespace

ParameterDeclaration::ParameterDeclaration(ParameterSource& owner, ParameterSettings declaredSettings)
    : settings(std::move(declaredSettings)), owner(&owner)
{
    // Tested before storage is taken, so a refused id leaves nothing to free. In this body owner
    // is the reference argument, which hides the member pointer of the same name.
    if (owner.getParameter(settings.id))
        throw std::logic_error("parameter " + std::to_string(settings.id) + " declared twice");
    // Taken from Parameter's own operator new so that it matches the delete the owner's unique_ptr
    // performs later.
    void* storage = Parameter::operator new(sizeof(Parameter));
    try
    {
        declared = constructParameter(storage, owner, settings);
    }
    catch (...)
    {
        // Only the raw storage is given back; no destructor runs, since construction did not
        // finish.
        Parameter::operator delete(storage, sizeof(Parameter));
        throw;
    }
    // From here on the owner deletes the parameter, and declared only points at it. A declaration
    // must not be used after its owner has dropped the parameter.
    owner.adoptParameter(std::unique_ptr<Parameter>(declared));
}

// The parameter is made again in its own storage, so the owner and whoever
// took parameter() keep the one object, which now shows every setting.
// Running out of memory here ends the program: the storage would hold no
// parameter for the owner to delete.
void ParameterDeclaration::declare()
{
    // Ends the old object's life first, because the new one takes the same bytes. Nothing is read
    // from the old object: the settings are a separate copy.
    declared->~Parameter();
    try
    {
        declared = constructParameter(declared, *owner, settings);
    }
    catch (...)
    {
        std::terminate();
    }
}

// Leaves the default alone: range(20, 20000) on a fresh addNumber keeps settings.number at 0.0.
NumberDeclaration& NumberDeclaration::range(double minimum, double maximum)
{
    settings.min = minimum;
    settings.max = maximum;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::step(double increment)
{
    settings.step = increment;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::decimals(uint16_t count)
{
    settings.decimals = count;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::unit(const std::string& text)
{
    settings.unit = text;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::curve(DisplayCurve displayCurve)
{
    settings.curve = displayCurve;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::defaultValue(double value)
{
    settings.number = value;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::control(int32_t guiType)
{
    settings.guiType = guiType;
    declare();
    return *this;
}

NumberDeclaration& NumberDeclaration::hidden()
{
    settings.shown = false;
    declare();
    return *this;
}

ToggleDeclaration& ToggleDeclaration::defaultValue(bool on)
{
    settings.toggle = on;
    declare();
    return *this;
}

ToggleDeclaration& ToggleDeclaration::control(int32_t guiType)
{
    settings.guiType = guiType;
    declare();
    return *this;
}

ToggleDeclaration& ToggleDeclaration::hidden()
{
    settings.shown = false;
    declare();
    return *this;
}

TextDeclaration& TextDeclaration::defaultValue(const std::string& text)
{
    settings.text = text;
    declare();
    return *this;
}

TextDeclaration& TextDeclaration::control(int32_t guiType)
{
    settings.guiType = guiType;
    declare();
    return *this;
}

TextDeclaration& TextDeclaration::hidden()
{
    settings.shown = false;
    declare();
    return *this;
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
    // Three choices give a maximum of 2.0. The empty case is separate because size() - 1 on an
    // empty list would wrap round to the largest size_t.
    settings.max = choices.empty() ? 0.0 : static_cast<double>(choices.size() - 1);
    settings.step = 1.0;
    // The order is kept, so a choice's position is the number that selects it.
    for (const std::string& choice : choices)
        settings.choices.push_back(translate(choice));
    return NumberDeclaration(*this, std::move(settings));
}

ToggleDeclaration Trunel::addToggle(int32_t id, const std::string& name)
{
    return ToggleDeclaration(*this, settingsOf(ParameterKind::Bool, id, name, GuiType::Checkbox));
}

TextDeclaration Trunel::addText(int32_t id, const std::string& name)
{
    return TextDeclaration(*this, settingsOf(ParameterKind::Text, id, name, GuiType::Textbox));
}

// Adds to the count already there, so calls accumulate: 2 and then 1 ask for 3 channels. The other
// three channel operations work the same way.
void Trunel::addAudioInputs(int32_t count)
{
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
    setChannelName(ChannelDirectionInput, index, translate(text));
}

void Trunel::nameOutput(int32_t index, const std::string& text)
{
    setChannelName(ChannelDirectionOutput, index, translate(text));
}

} // namespace zentor
