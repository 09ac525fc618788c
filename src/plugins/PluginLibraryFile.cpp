/*
 * Checks that a plug-in's library is still on disk before a module is loaded or created, and
 * splits search paths into folders. Both checks share one file test and one user message; they
 * differ in the result, an existing module losing its channels or a placeholder taking the
 * module's place.
 */
#include "plugins/PluginLibraryFile.h"

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "model/module/Trunel.h"
#include "model/module/UnknownTrunel.h"

#include <sys/stat.h>

namespace zentor
{

namespace
{

bool libraryFileExists(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file passes, while a directory or an
    // unreachable path counts as missing.
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void tellLibraryMissing(TrunelContext* context, const char* cache)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(std::string("Plugin found in ") + cache +
                  " cache but not on disk!\nPlease rescan your plugins and retry!");
    // Without a context there is nobody to tell, and the callers carry on just the same.
    if (context)
        context->pushEvent(InstanceEventShowError, &event);
}

} // namespace

bool pluginLibraryOnDisk(Trunel& module, const std::string& path, const char* cache)
{
    if (libraryFileExists(path))
        return true;
    tellLibraryMissing(module.getContext(), cache);
    // Covers both directions and each kind from magnitude to frequency, which relies on those
    // enumerators being consecutive.
    for (int32_t direction = 0; direction < 2; ++direction)
        for (int32_t kind = ChannelKindMagnitude; kind <= ChannelKindFrequency; ++kind)
            module.setChannelCount(direction, kind, 0);
    return false;
}

Trunel* missingLibraryPlaceholder(TrunelContext* context, const std::string& identifier,
                                  const std::string& pluginName, const std::string& path, const char* cache)
{
    if (libraryFileExists(path))
        return nullptr;
    tellLibraryMissing(context, cache);
    auto* placeholder = new UnknownTrunel(identifier);
    placeholder->setOriginalTypeName(pluginName);
    placeholder->setContext(context);
    return placeholder;
}

std::vector<std::string> splitPluginFolders(const std::string& text, char separator)
{
    std::vector<std::string> folders;
    size_t start = 0;
    // A start equal to the size gets one last pass that adds nothing, as after "a;". For "a;;b"
    // the pieces start at 0, 2 and 3, and the empty one at 2 is dropped.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            folders.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

} // namespace zentor
