/*
 * Copies a module's presets into a record kept under a path and rebuilds them from it. Saving
 * turns values into text through the module's parameters, and loading plays the records back
 * through the module's own preset operations. The type id stored with the record decides whether a
 * module may load it.
 */
#include "support/FakePresetFileService.h"

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

namespace zentor::test
{

bool FakePresetFileService::savePresetsToFile(Trunel& module, const std::string& path)
{
    File file;
    file.typeId = module.getTypeId();
    for (const auto& preset : module.getPresets())
    {
        StoredPreset stored;
        stored.name = preset->name;
        stored.readOnly = preset->readOnly;
        stored.customData = preset->customData;
        for (const auto& entry : preset->values)
        {
            StoredEntry record;
            record.id = entry.first;
            // An entry whose id has no parameter is still stored, with empty value text but with
            // its range, factor and lock.
            if (const Parameter* parameter = module.getParameter(entry.first))
                parameter->getSerializedValue(entry.second, record.value);
            record.userMin = entry.second.userMin;
            record.userMax = entry.second.userMax;
            record.mutationFactor = entry.second.mutationFactor;
            record.locked = entry.second.lockedForRandom;
            stored.entries.push_back(record);
        }
        file.presets.push_back(stored);
    }
    // Replaces an earlier file of the same path as a whole, which also resets its refused flag to
    // false.
    files[path] = file;
    return true;
}

bool FakePresetFileService::presetsBelongsToTrunel(Trunel& module, const std::string& path)
{
    auto it = files.find(path);
    // Looked up with find, as the index operator would add an empty file for an unknown path.
    return it != files.end() && it->second.typeId == module.getTypeId();
}

bool FakePresetFileService::loadPresetsFromFile(Trunel& module, const std::string& path)
{
    // The type check runs first, so files[path] is reached only for a path that exists. Both tests
    // come before clearPresets(), so a load that is turned down leaves the module's presets as
    // they were.
    if (!presetsBelongsToTrunel(module, path) || files[path].refused)
        return false;
    module.clearPresets();
    for (const StoredPreset& stored : files[path].presets)
    {
        // The result is used as a count that includes the new preset: 3 gives index 2, which the
        // calls below need.
        const int32_t index = module.addPreset(stored.readOnly, false) - 1;
        module.renamePreset(index, stored.name);
        for (const StoredEntry& entry : stored.entries)
            module.setPresetEntry(index, entry.id, module.getParameter(entry.id), entry.value, entry.userMin,
                                  entry.userMax, entry.mutationFactor, entry.locked);
        for (const auto& data : stored.customData)
            module.setPresetCustomData(index, data.first, data.second);
    }
    return true;
}

} // namespace zentor::test
