#pragma once
// A module's named snapshot of its parameters and custom data.

#include "model/parameters/PresetValue.h"

#include <cstdint>
#include <map>
#include <string>

namespace zentor
{

struct Preset
{
    std::string name;
    // One entry per stored parameter, by parameter id.
    std::map<int32_t, PresetValue> values;
    // The module's custom data when the preset was stored.
    std::map<std::string, std::string> customData;
    // A read-only ("static") preset is never overwritten by storePreset; a
    // writable ("dynamic") one takes the current state whenever the module
    // leaves it.
    bool readOnly = false;
};

} // namespace zentor
