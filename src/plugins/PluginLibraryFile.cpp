#include "plugins/PluginLibraryFile.h"

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "model/Trunel.h"

#include <sys/stat.h>

namespace zentor
{

bool pluginLibraryOnDisk(Trunel& module, const std::string& path, const char* cache)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return true;
    InstanceEvent event(InstanceEventShowError);
    event.setText(std::string("Plugin found in ") + cache +
                  " cache but not on disk!\nPlease rescan your plugins and retry!");
    if (TrunelContext* context = module.getContext())
        context->pushEvent(InstanceEventShowError, &event);
    for (int32_t direction = 0; direction < 2; ++direction)
        for (int32_t kind = ChannelKindMagnitude; kind <= ChannelKindFrequency; ++kind)
            module.setChannelCount(direction, kind, 0);
    return false;
}

} // namespace zentor
