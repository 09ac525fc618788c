#pragma once
// The "registry" helpers shared with the device library. The settings store's
// key, "Software\ZentorTrunel" (any case, "\" or "/"): the current-user hive
// reads and writes the settings store (Prefs), the local-machine hive reads
// and writes only the system settings file. The device library's
// registration key (kRegistryReWireDeviceKey) exists in the local-machine
// hive only, as a group of the system settings file. Other keys do not
// exist. Nothing is logged.

#include <cstddef>
#include <cstdint>

namespace zentor
{

inline constexpr char kRegistrySettingsKey[] = "Software\\ZentorTrunel";
inline constexpr char kRegistryReWireDeviceKey[] =
    "Software\\Propellerhead Software\\ReWire\\Zentor Trunel Engine";
// Hive selectors.
inline constexpr int kRegistryCurrentUser = 0;
inline constexpr int kRegistryLocalMachine = 1;
// The size of a registry text buffer, terminator included.
inline constexpr size_t kRegistryStringBytes = 260;

// Reads a value into a buffer of kRegistryStringBytes bytes; the buffer is
// always terminated (empty on failure). False when the key or value is
// missing or the value does not fit.
bool readRegistryString(const char* keyPath, const char* valueName, char* buffer, int hive);
// Writes text (byteLength counts its terminator) as the value.
bool writeRegistryString(const char* keyPath, const char* valueName, const char* text, size_t byteLength,
                         int hive);
// A current-user integer value; 0xFFFFFFFF when it cannot be read.
uint32_t readRegistryDword(const char* keyPath, const char* valueName);

} // namespace zentor
