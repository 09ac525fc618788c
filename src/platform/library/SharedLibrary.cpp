#include "platform/library/SharedLibrary.h"

#include "platform/guard/FaultGuard.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <set>

namespace zentor::platform
{
namespace
{

std::string takeLoaderError()
{
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

// Libraries whose initialisation faulted. The loader keeps such a library
// half made: opening it again would hand out its handle without running
// the initialisation, so it is refused for the rest of the process.
std::mutex faultedLock;
std::set<std::string>& faultedPaths()
{
    static std::set<std::string>* paths = new std::set<std::string>();
    return *paths;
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
    {
        std::lock_guard<std::mutex> hold(faultedLock);
        if (faultedPaths().count(path))
        {
            error = "the library faulted while it was being loaded before";
            return false;
        }
    }
    dlerror();
    // The library's own initialisation runs inside dlopen: it is foreign
    // code like the plug-in calls and runs under the same guard.
    void* opened = nullptr;
    auto load = [&] { opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); };
    int signalNumber = 0;
    const GuardOutcome outcome = runGuardedCall(load, &signalNumber);
    if (outcome != GuardOutcome::Returned)
    {
        {
            std::lock_guard<std::mutex> hold(faultedLock);
            faultedPaths().insert(path);
        }
        error = outcome == GuardOutcome::Threw
                    ? std::string("the library's initialisation threw")
                    : std::string("the library's initialisation faulted (") + faultName(signalNumber) + ")";
        return false;
    }
    handle = opened;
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
