#pragma once
// The presets-file side of the preset serializer, which the serialization
// subsystem implements and installs at start-up; tests install fakes.
// GUI thread.

#include <string>

namespace zentor
{

class Trunel;

class PresetFileService
{
public:
    virtual ~PresetFileService() = default;
    // Writes the module's presets document to the file; false when the file
    // could not be written.
    virtual bool savePresetsToFile(Trunel& module, const std::string& path) = 0;
    // Whether the file parses and its root carries the module's type identifier.
    virtual bool presetsBelongsToTrunel(Trunel& module, const std::string& path) = 0;
    enum class FileFit
    {
        Fits,
        // A presets document of another module type.
        OtherType,
        // No presets document (the reader has logged why).
        Unreadable
    };
    // The same question with the reason for a no; the base cannot tell an
    // unreadable file from one of another type.
    virtual FileFit presetsFileFits(Trunel& module, const std::string& path)
    {
        return presetsBelongsToTrunel(module, path) ? FileFit::Fits : FileFit::OtherType;
    }
    // Replaces the module's presets by the file's (clearPresets, then
    // addPreset, renamePreset, setPresetEntry, setPresetCustomData) once the
    // whole file is read; false, and the presets untouched, when it is refused.
    virtual bool loadPresetsFromFile(Trunel& module, const std::string& path) = 0;
};

// The installed service, null when none.
void setPresetFileService(PresetFileService* service);
PresetFileService* getPresetFileService();

} // namespace zentor
