#pragma once
// The library reads the program's settings files itself, without the
// toolkit: the per-user file, then the system file for a key it lacks. Only
// top-level "key=value" lines are read; the toolkit's quoting and escapes
// are undone. It never writes settings. Main thread.

#include <cstdint>
#include <string>

namespace zentor::rewire
{

// The integer setting narrowed to 32 bits, or -1 when absent or not a number.
int32_t readSettingInt(const std::string& key);
// The text setting, or empty when absent.
std::string readSettingString(const std::string& key);
// The value's text as stored; false when the key is in neither file.
bool readSettingText(const std::string& key, std::string* value);

} // namespace zentor::rewire
