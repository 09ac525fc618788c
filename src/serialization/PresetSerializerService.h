#pragma once
// The preset files of the module base's commands and editors, served by a
// PresetSerializer made for each call. Start-up installs one
// (setPresetFileService); GUI thread.

#include "model/parameters/PresetFileService.h"

namespace zentor
{

class PresetSerializerService : public PresetFileService
{
public:
    bool savePresetsToFile(Trunel& module, const std::string& path) override;
    bool presetsBelongsToTrunel(Trunel& module, const std::string& path) override;
    FileFit presetsFileFits(Trunel& module, const std::string& path) override;
    bool loadPresetsFromFile(Trunel& module, const std::string& path) override;
};

} // namespace zentor
