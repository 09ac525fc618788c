#pragma once
// Where the running program's file is.

#include <string>

namespace zentor::platform
{

// Full path of the running program's file (from /proc/self/exe); empty when unknown.
std::string programFilePath();

} // namespace zentor::platform
