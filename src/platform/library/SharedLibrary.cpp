#include "platform/library/SharedLibrary.h"

#include <dlfcn.h>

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

void SharedLibrary::close()
{
    if (!handle)
        return;
    if (dlclose(handle) != 0)
        error = takeLoaderError();
    handle = nullptr;
}

} // namespace zentor::platform
