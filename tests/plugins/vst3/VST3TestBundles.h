#pragma once
// The VST 3 test bundles built beside this program, and what a loaded one
// counted.

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zentor::test
{

inline std::string testBundleFolder()
{
    return TRUNEL_VST3_TEST_BUNDLE_DIR;
}

// The library inside the bundle of the name.
inline std::string testBundlePath(const std::string& name)
{
    return testBundleFolder() + "/" + name + ".vst3/Contents/x86_64-linux/" + name + ".so";
}

// The library at the path while something else holds it loaded: a handle
// of its own, closed when this ends. Not loaded: nothing is opened.
class LoadedBundle
{
public:
    explicit LoadedBundle(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
    ~LoadedBundle()
    {
        if (handle)
            dlclose(handle);
    }
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;

    bool isLoaded() const { return handle != nullptr; }
    void* nativeHandle() const { return handle; }
    // A counter of the bundle ("entryCalls", "exitCalls", "factoryCalls",
    // "checksum"); -1 when it is not loaded.
    int64_t value(const char* key) const
    {
        auto read = reinterpret_cast<int64_t (*)(const char*)>(find("trunelTestValue"));
        return read ? read(key) : -1;
    }
    void* find(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

private:
    void* handle;
};

inline bool isBundleLoaded(const std::string& path)
{
    return LoadedBundle(path).isLoaded();
}

// Under the address checker the fault tests need its options from
// tests.cmake, so that the guard's handlers are the ones that run.
inline bool bundleFaultsUsable()
{
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return options && std::strstr(options, "allow_user_segv_handler=1") &&
           std::strstr(options, "handle_segv=0");
#else
    return true;
#endif
}

} // namespace zentor::test
