/*
 * Maps registry-style reads and writes onto the settings store and the system settings file. The
 * string calls first compare the normalised key: the device key in the local-machine hive becomes
 * a slash-separated entry of the system file, the settings key goes to the system file or to Prefs
 * by hive, and other keys fail before a store is asked. The integer read knows only the settings
 * key and Prefs.
 */
#include "foundation/Registry.h"

#include "foundation/Prefs.h"

#include <cstring>
#include <string>

namespace zentor
{

namespace
{

// The key in lower case with "\\" separators and no separator at either end.
std::string normalKey(const char* keyPath)
{
    std::string key = keyPath ? keyPath : "";
    // Only A to Z are folded, by hand, so the result does not depend on the locale:
    // "/Software/ZentorTrunel/" becomes "software\zentortrunel".
    for (char& c : key)
        c = c == '/' ? '\\' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    while (!key.empty() && key.front() == '\\')
        key.erase(0, 1);
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

bool isSettingsKey(const char* keyPath)
{
    return keyPath && normalKey(keyPath) == "software\\zentortrunel";
}

// The system file's entry of a value under the device library's key, or
// empty for any other key or hive.
std::string reWireDeviceEntry(const char* keyPath, const char* valueName, int hive)
{
    if (hive != kRegistryLocalMachine || !keyPath || !valueName || !*valueName ||
        normalKey(keyPath) != normalKey(kRegistryReWireDeviceKey))
        return {};
    // Built from the constant's spelling and not the caller's, so each variant in case or slashes
    // reaches the same entry.
    std::string entry = kRegistryReWireDeviceKey;
    for (char& c : entry)
        if (c == '\\')
            c = '/';
    return entry + "/" + valueName;
}

} // namespace

bool readRegistryString(const char* keyPath, const char* valueName, char* buffer, int hive)
{
    if (!buffer)
        return false;
    buffer[0] = '\0';
    const std::string deviceEntry = reWireDeviceEntry(keyPath, valueName, hive);
    if ((!isSettingsKey(keyPath) && deviceEntry.empty()) || !valueName)
        return false;
    std::string value;
    const bool found =
        !deviceEntry.empty() ? SettingsFile::readString(Prefs::systemFilePath(), deviceEntry, &value)
        : hive == kRegistryLocalMachine ? SettingsFile::readString(Prefs::systemFilePath(), valueName, &value)
                                        : Prefs::readString(valueName, &value);
    // The terminator must fit too: 259 characters pass, 260 are refused rather than cut.
    if (!found || value.size() >= kRegistryStringBytes)
        return false;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

bool writeRegistryString(const char* keyPath, const char* valueName, const char* text, size_t byteLength,
                         int hive)
{
    const std::string deviceEntry = reWireDeviceEntry(keyPath, valueName, hive);
    if ((!isSettingsKey(keyPath) && deviceEntry.empty()) || !valueName || (!text && byteLength > 0))
        return false;
    // Stops at the first terminator or at byteLength, whichever comes first: "abc" with length 4
    // stores three characters. Null text with length 0 stores an empty value.
    const std::string value = text ? std::string(text, strnlen(text, byteLength)) : std::string();
    if (!deviceEntry.empty())
        return SettingsFile::writeString(Prefs::systemFilePath(), deviceEntry, value);
    if (hive == kRegistryLocalMachine)
        return SettingsFile::writeString(Prefs::systemFilePath(), valueName, value);
    return Prefs::writeString(valueName, value);
}

uint32_t readRegistryDword(const char* keyPath, const char* valueName)
{
    int32_t value = 0;
    if (!isSettingsKey(keyPath) || !valueName || !Prefs::readInt(valueName, &value))
        return 0xFFFFFFFFu;
    // A stored -1 comes out with the same bits as the failure value.
    return static_cast<uint32_t>(value);
}

} // namespace zentor
