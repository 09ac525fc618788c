#include "foundation/Registry.h"

#include "foundation/Prefs.h"

#include <cstring>
#include <string>

namespace zentor
{

namespace
{

bool isSettingsKey(const char* keyPath)
{
    if (!keyPath)
        return false;
    std::string key = keyPath;
    for (char& c : key)
        c = c == '/' ? '\\' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    while (!key.empty() && key.front() == '\\')
        key.erase(0, 1);
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key == "software\\zentortrunel";
}

} // namespace

bool readRegistryString(const char* keyPath, const char* valueName, char* buffer, int hive)
{
    if (!buffer)
        return false;
    buffer[0] = '\0';
    if (!isSettingsKey(keyPath) || !valueName)
        return false;
    std::string value;
    const bool found = hive == kRegistryLocalMachine
                           ? SettingsFile::readString(Prefs::systemFilePath(), valueName, &value)
                           : Prefs::readString(valueName, &value);
    if (!found || value.size() >= kRegistryStringBytes)
        return false;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return true;
}

bool writeRegistryString(const char* keyPath, const char* valueName, const char* text, size_t byteLength,
                         int hive)
{
    if (!isSettingsKey(keyPath) || !valueName || (!text && byteLength > 0))
        return false;
    const std::string value = text ? std::string(text, strnlen(text, byteLength)) : std::string();
    if (hive == kRegistryLocalMachine)
        return SettingsFile::writeString(Prefs::systemFilePath(), valueName, value);
    return Prefs::writeString(valueName, value);
}

uint32_t readRegistryDword(const char* keyPath, const char* valueName)
{
    int32_t value = 0;
    if (!isSettingsKey(keyPath) || !valueName || !Prefs::readInt(valueName, &value))
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

} // namespace zentor
