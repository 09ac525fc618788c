#pragma once

#include "model/parameters/Parameter.h"

#include <wx/string.h>

#include <string>

namespace zentor
{

// A parameter's name as its label shows it; empty without a parameter.
inline wxString parameterName(const Parameter* parameter)
{
    return parameter ? wxString::FromUTF8(parameter->getName()) : wxString();
}

// A parameter's value as its field shows it; empty without a parameter.
inline wxString parameterValueText(const Parameter* parameter)
{
    std::string text;
    if (parameter)
        parameter->getValue(text);
    return wxString::FromUTF8(text);
}

// A switch parameter's state; off without a parameter.
inline bool parameterFlag(const Parameter* parameter)
{
    bool value = false;
    if (parameter)
        parameter->getValue(value);
    return value;
}

} // namespace zentor
