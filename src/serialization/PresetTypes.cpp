// The type match of preset documents and the presets folders.

#include "foundation/Prefs.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "platform/paths/XdgPaths.h"
#include "serialization/PresetSerializer.h"

namespace zentor
{

namespace
{

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Module types whose presets are shared across a family of identifiers; the
// first row whose module test holds decides.
struct TypeFamily
{
    // Unused slots hold nullptr, which inFamily skips.
    const char* members[2];
};

// Entries match as substrings, so the underscore counts: "BasicAudioBuffer2_" does not occur in
// "BasicAudioBuffer2Ex_", and that row has to name both.
const TypeFamily kTypeFamilies[] = {
    {{"com.zentor.BasicAudioBuffer2_", "com.zentor.BasicAudioBuffer2Ex_"}},
    {{"com.zentor.ValueList", nullptr}},
    {{"com.zentor.GraphicalTriggeredEnvelope", nullptr}},
    {{"com.zentor.AudioFileOutput_", nullptr}},
    {{"com.zentor.AudioFileInput_", nullptr}},
};

bool inFamily(const TypeFamily& family, const std::string& type)
{
    for (const char* member : family.members)
        if (member != nullptr && contains(type, member))
            return true;
    return false;
}

} // namespace

// Works one way only: a MonoMixer8 module takes a Mixer document, but a Mixer module does not take
// a MonoMixer8 one.
bool PresetSerializer::isRenamedType(const std::string& moduleType, const std::string& documentType)
{
    return moduleType == "com.zentor.MonoMixer8" && documentType == "com.zentor.Mixer";
}

bool PresetSerializer::isSameTypeFamily(const std::string& moduleType, const std::string& documentType)
{
    // The module's type picks the row and the document must match that same row; later rows are
    // not tried. A module of type "com.zentor.AudioFileInput_2" takes
    // "com.zentor.AudioFileInput_5" but not "com.zentor.AudioFileOutput_2".
    for (const TypeFamily& family : kTypeFamilies)
        if (inFamily(family, moduleType))
            return inFamily(family, documentType);
    return false;
}

bool PresetSerializer::presetTypeFits(const std::string& moduleType, const std::string& documentType)
{
    return documentType == moduleType || isRenamedType(moduleType, documentType) ||
           isSameTypeFamily(moduleType, documentType);
}

const std::string& PresetSerializer::presetTypeOf(const Trunel& module)
{
    if (const auto* placeholder = dynamic_cast<const PlaceholderModule*>(&module))
        return placeholder->getOriginalTypeId();
    return module.getTypeId();
}

bool PresetSerializer::presetsFitModule(const Trunel& module, const std::string& documentType)
{
    if (presetTypeFits(presetTypeOf(module), documentType))
        return true;
    // Reached when the type the placeholder stands for did not fit. The placeholder's own type
    // must match exactly, with no rename or family applied.
    return dynamic_cast<const PlaceholderModule*>(&module) != nullptr && documentType == module.getTypeId();
}

void getPresetsDirectory(std::string& out)
{
    out = platform::trunelUserDataFolder() + "/presets";
}

// Only builds the path, replacing what out held; whether the folder exists is not checked here.
void getBasePresetsDirectory(std::string& out)
{
    std::string baseFolder;
    Prefs::readString("Application.baseDir_x64", &baseFolder);
    out = baseFolder + "/presets";
}

} // namespace zentor
