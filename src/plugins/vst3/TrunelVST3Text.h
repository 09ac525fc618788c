#pragma once
// The UTF-16 texts a VST 3 plug-in fills (String128 and the like) as UTF-8.
// Any thread; allocates the result only.

#include "plugins/vst3/Vst3Abi.h"

#include <cstddef>
#include <string>

namespace zentor
{

// The text up to its first zero and at most `room` code units; a surrogate
// without its partner becomes U+FFFD.
std::string utf8FromUTF16(const vst3::char16* text, size_t room = 128);

} // namespace zentor
