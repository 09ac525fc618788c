#pragma once
// The mode a module runs in; fades join the modes when "Use fades" is on.

#include <cstdint>

namespace zentor
{

enum ProcessingMode : int32_t
{
    ProcessingModeProcess = 0,
    ProcessingModeMute = 1,
    ProcessingModeBypass = 2
};

} // namespace zentor
