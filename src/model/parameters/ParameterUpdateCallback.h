#pragma once
// Told of each parameter the user changes through an editor's own controls
// while MIDI learn runs; the learn code reads the parameter it stored.

namespace zentor
{

class Parameter;

class ParameterUpdateCallback
{
public:
    virtual ~ParameterUpdateCallback() = default;
    // Stores the parameter (null resets).
    virtual void parameterTouched(Parameter* parameter) { touched = parameter; }
    Parameter* touchedParameter() const { return touched; }

protected:
    Parameter* touched = nullptr;
};

} // namespace zentor
