/*
 * Forwards the module and path unchanged to a serializer on the call's own stack and returns its
 * answer as is, so nothing a serializer gathers, such as its list of dropped presets, carries over
 * into the next call.
 */
#include "serialization/PresetSerializerService.h"

#include "serialization/PresetSerializer.h"

namespace zentor
{

bool PresetSerializerService::savePresetsToFile(Trunel& module, const std::string& path)
{
    PresetSerializer serializer;
    return serializer.savePresetsToFile(module, path);
}

bool PresetSerializerService::presetsBelongsToTrunel(Trunel& module, const std::string& path)
{
    PresetSerializer serializer;
    return serializer.presetsBelongsToTrunel(module, path);
}

PresetFileService::FileFit PresetSerializerService::presetsFileFits(Trunel& module, const std::string& path)
{
    PresetSerializer serializer;
    return serializer.presetsFileFits(module, path);
}

// When this returns false the serializer has already told the user, so a caller needs no message
// of its own.
bool PresetSerializerService::loadPresetsFromFile(Trunel& module, const std::string& path)
{
    PresetSerializer serializer;
    return serializer.loadPresetsFromFile(module, path);
}

} // namespace zentor
