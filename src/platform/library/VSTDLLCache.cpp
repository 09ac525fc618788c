/*
 * Builds the shared cache on the heap, so no static destructor unloads its libraries.
 */
#include "platform/library/VSTDLLCache.h"

namespace zentor::platform
{

VSTDLLCache& VSTDLLCache::instance()
{
    static VSTDLLCache* cache = new VSTDLLCache();
    return *cache;
}

} // namespace zentor::platform
