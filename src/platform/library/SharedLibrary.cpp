#include "platform/library/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace zentor::platform
{
namespace
{

std::string takeLoaderError()
{
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

} // namespace

const char* SharedLibrary::suffix()
{
    return ".so";
}

SharedLibrary::~SharedLibrary()
{
    close();
}

bool SharedLibrary::open(const std::string& path)
{
    close();
    dlerror();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        error = takeLoaderError();
        return false;
    }
    error.clear();
    return true;
}

void* SharedLibrary::symbol(const char* name)
{
    if (!handle)
    {
        error = "no library loaded";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
    {
        // A symbol may legally sit at address 0; dlerror tells the two apart.
        error = takeLoaderError();
        if (error.empty())
            error = std::string("symbol ") + name + " has no address";
        return nullptr;
    }
    return address;
}

void* SharedLibrary::ownSymbol(const char* name)
{
    void* address = symbol(name);
    if (!address)
        return nullptr;
    link_map* own = nullptr;
    link_map* found = nullptr;
    Dl_info info = {};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || !own ||
        dladdr1(address, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 || found != own)
    {
        error = std::string("symbol ") + name + " is not the library's own";
        return nullptr;
    }
    return address;
}

std::string SharedLibrary::loadedPath() const
{
    if (!handle)
        return std::string();
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::string();
    return map->l_name;
}

void SharedLibrary::close()
{
    if (!handle)
        return;
    if (dlclose(handle) != 0)
        error = takeLoaderError();
    handle = nullptr;
}

} // namespace zentor::platform
