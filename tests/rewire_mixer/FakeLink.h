#pragma once
// The fake link library's variants (tests.cmake builds each into a folder of
// its own) and the test's door to the loaded one: its journal, the events it
// should send, its tone. Also a mixer manager with recording hooks, made and
// closed around each test.

#include "devices/ReWireLibrary.h"
#include "devices/ReWireManager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace zentor::test
{

inline std::string fakeLinkFolder(const std::string& variant)
{
    return std::string(TRUNEL_FAKE_LINK_ROOT) + "/" + variant;
}

// A symbol of the loaded fake library.
template <typename F> F fakeSymbol(const char* name)
{
    void* library = dlopen(getLoadedReWireLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    void* symbol = dlsym(library, name);
    dlclose(library);
    return reinterpret_cast<F>(symbol);
}

inline std::string fakeJournal()
{
    auto journal = fakeSymbol<const char* (*)()>("FakeJournal");
    return journal ? journal() : std::string();
}

inline void clearFakeJournal()
{
    if (auto clear = fakeSymbol<void (*)()>("FakeClearJournal"))
        clear();
}

inline void queueFakeEvent(const ReWireEvent& event)
{
    if (auto queue = fakeSymbol<void (*)(const ReWireEvent*)>("FakeQueueEvent"))
        queue(&event);
}

inline float fakeTone(uint32_t channel, uint64_t frame)
{
    auto tone = fakeSymbol<float (*)(uint32_t, uint64_t)>("FakeToneSample");
    return tone ? tone(channel, frame) : 0.0f;
}

// The journal's lines that begin with prefix.
inline std::vector<std::string> journalLines(const std::string& prefix)
{
    std::vector<std::string> lines;
    const std::string journal = fakeJournal();
    size_t at = 0;
    while (at < journal.size())
    {
        size_t end = journal.find('\n', at);
        if (end == std::string::npos)
            end = journal.size();
        std::string line = journal.substr(at, end - at);
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The manager over one variant, closed (and the library let go) afterwards.
class FakeLinkTest : public ::testing::Test
{
protected:
    void useVariant(const std::string& variant) { setReWireLibraryFolders({fakeLinkFolder(variant)}); }

    ReWireManager& startManager(const std::string& variant, uint32_t rate = 44100, uint32_t block = 256)
    {
        useVariant(variant);
        ReWireManager& manager = ReWireManager::instance();
        ReWireManager::Hooks hooks;
        hooks.showError = [this](const std::string& text, bool) { shown.push_back(text); };
        hooks.wait = [this](uint32_t) { ++waits; };
        manager.setHooks(hooks);
        manager.init(rate, block);
        return manager;
    }

    void TearDown() override
    {
        ReWireManager::destroy();
        while (isReWireMixerOpen() && RWM2Close() == kReWireOK)
        {
        }
        setReWireLibraryFolders({});
    }

    std::vector<std::string> shown;
    int waits = 0;
};

} // namespace zentor::test
