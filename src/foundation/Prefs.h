#pragma once
// Access to the persistent settings store.
//
// The store is two files of dotted keys: the per-user file, read and written,
// and the system file, read only, consulted when a key is missing from the
// per-user file. Writes go to the per-user file at once, which then wins over
// the system file. Nothing is cached here: every call asks the store, and a
// read never writes (see SettingsKeys.h for the reader's calling rule).
//
// The store has no lock. Settings are read on the GUI thread and while
// processing is prepared, never inside an audio block.

#include <cstdint>
#include <string>
#include <string_view>

namespace zentor
{

// The folders of the two settings files.
struct SettingsLocation
{
    std::string userFolder;   // created on the first write
    std::string systemFolder; // never written through Prefs
};

// $XDG_CONFIG_HOME/ZentorTrunel and /etc/xdg/ZentorTrunel.
SettingsLocation defaultSettingsLocation();

// The file name in both folders.
inline constexpr char kSettingsFileName[] = "ZentorTrunel.conf";

class Prefs
{
public:
    // Opens the store over the files of a location and installs it as the
    // toolkit's current configuration object, replacing any earlier store.
    // Start-up calls it before anything reads a setting; until then the
    // first call of any operation below opens the default location.
    static void open(const SettingsLocation& location = defaultSettingsLocation());
    // Removes and deletes the current store (when it is ours).
    static void close();
    // The location of the store opened last (the default one before any open).
    static SettingsLocation location();
    static std::string userFilePath();
    static std::string systemFilePath();

    // True and the value when present; false and the integer untouched when
    // missing or not an integer. The value is narrowed to 32 bits; a key
    // with a range (integerSettingRange) gets the nearest value in it.
    static bool readInt(std::string_view key, int32_t* value);
    // The value when present, else the fallback.
    static int32_t readIntOr(std::string_view key, int32_t fallback)
    {
        int32_t value = fallback;
        readInt(key, &value);
        return value;
    }
    // True and the text when present; false and the text untouched otherwise.
    static bool readString(std::string_view key, std::string* value);
    // Write the value into the per-user file; false when the file could not be
    // written (the value is then kept for this run only).
    static bool writeInt(std::string_view key, int32_t value);
    static bool writeString(std::string_view key, const std::string& value);
    // Values reach the file when written; this writes anything still pending.
    static bool flush();
};

// The process-wide parameter rounding flag: on at program start; the
// parameter code loads it from "Parameter.useRoundBehavior".
bool parameterUsesRoundBehavior();
void setParameterUsesRoundBehavior(bool on);

} // namespace zentor

namespace zentor::SettingsFile
{

// One settings file read or written on its own, without the store's
// fall-back. For the registry helpers; nothing else needs them.
bool readString(const std::string& filePath, std::string_view key, std::string* value);
// Writes the file (making its folder); false when it cannot be written.
bool writeString(const std::string& filePath, std::string_view key, const std::string& value);

} // namespace zentor::SettingsFile
