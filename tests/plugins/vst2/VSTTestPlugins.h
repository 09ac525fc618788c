#pragma once
// The test plug-ins built beside this program and the Debian ones, and the
// journal a loaded test plug-in keeps.

#include "engine_records/DSPInfo.h"
#include "model/sync/SyncSourceManager.h"
#include "plugins/vst2/TrunelVST.h"
#include "support/RecordingContext.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zentor::test
{

inline std::string testPluginPath(const std::string& name)
{
    return std::string(TRUNEL_VST_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

inline bool fileExists(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0;
}

// The library at the path while something else holds it loaded: a handle
// of its own (so the journal stays readable), closed when this ends.
class LoadedPlugin
{
public:
    explicit LoadedPlugin(const std::string& path, bool load = false)
        : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (load ? 0 : RTLD_NOLOAD)))
    {
        if (load)
            clearJournal();
    }
    ~LoadedPlugin()
    {
        if (handle)
            dlclose(handle);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool isLoaded() const { return handle != nullptr; }
    std::vector<std::string> journal() const
    {
        std::vector<std::string> lines;
        auto read = reinterpret_cast<const char* (*)()>(find("trunelTestJournal"));
        if (!read)
            return lines;
        std::istringstream text(read());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    void clearJournal() const
    {
        if (auto clear = reinterpret_cast<void (*)()>(find("trunelTestClearJournal")))
            clear();
    }
    void configure(const char* key, int32_t value) const
    {
        if (auto set = reinterpret_cast<void (*)(const char*, int32_t)>(find("trunelTestConfigure")))
            set(key, value);
    }

    // A counter of the plug-in's processing side; -1 when it has none.
    int64_t value(const char* key) const
    {
        auto read = reinterpret_cast<int64_t (*)(const char*)>(find("trunelTestValue"));
        return read ? read(key) : -1;
    }
    // Event i of the plug-in's last effProcessEvents: the four MIDI bytes,
    // the first lowest.
    uint32_t event(int32_t i, int32_t* delta = nullptr) const
    {
        auto read = reinterpret_cast<uint32_t (*)(int32_t, int32_t*)>(find("trunelTestEvent"));
        return read ? read(i, delta) : 0;
    }
    // The time record of the plug-in's i-th request in its processing.
    bool time(int32_t i, VstTimeInfo& out) const
    {
        auto read = reinterpret_cast<bool (*)(int32_t, VstTimeInfo*)>(find("trunelTestTime"));
        return read && read(i, &out);
    }

private:
    void* find(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }
    void* handle;
};

// Whether a library of this path is loaded in the process.
inline bool isLibraryLoaded(const std::string& path)
{
    LoadedPlugin probe(path);
    return probe.isLoaded();
}

inline bool journalHas(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& entry : lines)
        if (entry == line)
            return true;
    return false;
}

// The journal lines that start with the prefix.
inline std::vector<std::string> journalWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& entry : lines)
        if (entry.rfind(prefix, 0) == 0)
            found.push_back(entry);
    return found;
}

// A recording context with a sync-source registry.
class SyncRecordingContext : public RecordingContext
{
public:
    explicit SyncRecordingContext(DSPInfo* dspInfo) : RecordingContext(dspInfo) {}
    SyncSourceManager* getSyncSourceManager() override { return &sources; }
    void addPostClockListener(ClockListener* listener) override { postClock.push_back(listener); }
    bool removePostClockListener(ClockListener* listener) override
    {
        for (auto it = postClock.begin(); it != postClock.end(); ++it)
            if (*it == listener)
            {
                postClock.erase(it);
                return true;
            }
        return false;
    }

    SyncSourceManager sources;
    std::vector<ClockListener*> postClock;
};

// A module of a plug-in with the DSP settings and context it is loaded into.
struct PluginModule
{
    explicit PluginModule(const std::string& path, const std::string& typeId = "1416852545",
                          int sampleRate = 48000, int blockSize = 128,
                          const std::string& vendor = "Test Vendor")
        : dsp(sampleRate, blockSize, 512, 2, 0, false), context(&dsp),
          module(std::make_unique<TrunelVST>(typeId, "TestPlugin", vendor, path))
    {
        module->setContext(&context);
    }
    bool init() { return module->init(&context, &dsp); }

    DSPInfo dsp;
    SyncRecordingContext context;
    std::unique_ptr<TrunelVST> module;
};

// Under the address checker the fault tests need its options from
// tests.cmake, so that the guard's handlers are the ones that run.
inline bool faultHandlersUsable()
{
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return options && std::strstr(options, "allow_user_segv_handler=1") &&
           std::strstr(options, "handle_segv=0");
#else
    return true;
#endif
}

#define SKIP_UNLESS_FAULTS_USABLE()                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (!faultHandlersUsable())                                                                          \
            GTEST_SKIP()                                                                                     \
                << "run through ctest: the address checker must leave the fault signals to the guard";       \
    } while (0)

} // namespace zentor::test
