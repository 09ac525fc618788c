#pragma once
// A preset file service that keeps "files" in memory, written and read
// through the same module operations as the real serializer. Installs
// itself for its lifetime.

#include "model/parameters/Preset.h"
#include "model/parameters/PresetFileService.h"

#include <map>
#include <string>
#include <vector>

namespace zentor::test
{

class FakePresetFileService : public PresetFileService
{
public:
    struct StoredEntry
    {
        int32_t id = 0;
        std::string value;
        double userMin = 0.0;
        double userMax = 0.0;
        double mutationFactor = 0.0;
        bool locked = false;
    };
    struct StoredPreset
    {
        std::string name;
        bool readOnly = false;
        std::vector<StoredEntry> entries;
        std::map<std::string, std::string> customData;
    };
    struct File
    {
        std::string typeId;
        std::vector<StoredPreset> presets;
        // Of the module's type, but refused once read (as a file with too
        // many presets is).
        bool refused = false;
    };

    FakePresetFileService() { setPresetFileService(this); }
    ~FakePresetFileService() override { setPresetFileService(nullptr); }

    bool savePresetsToFile(Trunel& module, const std::string& path) override;
    bool presetsBelongsToTrunel(Trunel& module, const std::string& path) override;
    bool loadPresetsFromFile(Trunel& module, const std::string& path) override;

    std::map<std::string, File> files;
};

} // namespace zentor::test
