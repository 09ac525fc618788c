#pragma once
// The stored state of one parameter inside a preset.

#include <cstdint>
#include <string>

namespace zentor
{

struct PresetValue
{
    // Only the field of the parameter's kind carries the value.
    bool boolValue = false;
    std::string textValue;
    int32_t intValue = 0;
    double doubleValue = 0.0;
    double userMin = 0.0;
    // The user minimum differs from the parameter's default user minimum.
    bool hasUserMin = false;
    double userMax = 0.0;
    bool hasUserMax = false;
    double mutationFactor = 0.0;
    bool lockedForRandom = false;
    // Recorded only for parameters with the attribute "isMutableSaveable".
    bool saved = false;
};

} // namespace zentor
