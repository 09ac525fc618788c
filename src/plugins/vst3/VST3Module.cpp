/*
 * Builds a TrunelVST3 from the four texts and returns it as a Trunel, hiding the concrete type.
 */
#include "plugins/vst3/VST3Module.h"

#include "plugins/vst3/TrunelVST3.h"

namespace zentor
{

Trunel* makeVST3Module(const std::string& classId, const std::string& pluginName, const std::string& vendor,
                       const std::string& libraryPath)
{
    return new TrunelVST3(classId, pluginName, vendor, libraryPath);
}

} // namespace zentor
