// The stand-ins of the services that start-up and shut-down reach before
// their subsystems exist. Each logs what its subsystem will log at the same
// step, so the log of a run already shows the whole order.

#include "app/ShellServices.h"

#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"

#include <sndfile.h>

namespace zentor
{
namespace
{

class StandInStreamer : public StreamingService
{
public:
    void start() override { running = true; }
    void die() override
    {
        if (!running)
            return;
        logInfo("Streamer::die() in");
        running = false;
        logInfo("Streamer::die() out");
    }
    void forget() override { running = false; }

private:
    bool running = false;
};

class StandInOSC : public OSCService
{
public:
    void startServer() override {}
    void createMonitor() override {}
    void closeClient() override {}
    void closeServer() override {}
    void closeMonitor() override {}
};

class StandInMixer : public MixerManagerService
{
public:
    void init(int sampleRate, int blockSize) override
    {
        logInfoLine() << "ReWireManager::init " << sampleRate << " " << blockSize
                      << ": no device library, no mixer side";
    }
    void close() override {}
};

class StandInHID : public HIDManagerService
{
public:
    void close() override {}
};

class PoolOfToday : public MediaPoolService
{
public:
    void buildFileTypeList() override { Singleton<MediaPool>::instance(); }
    void close() override { Singleton<MediaPool>::destroy(); }
};

class StandInPluginCache : public PluginCacheService
{
public:
    void close() override {}
};

// libsndfile is linked into the program: present whenever it answers.
class LinkedSndfile : public AudioFileLibraries
{
public:
    bool load(const std::string& sndfilePath, const std::string& kormPath) override
    {
        const char* version = sf_version_string();
        logInfoLine() << "audio-file libraries: " << (version ? version : "no libsndfile") << " (linked, not "
                      << sndfilePath << "); KORM not present (" << kormPath << ")";
        return version != nullptr;
    }
    void close() override {}
};

} // namespace

ShellServices makeStandInShellServices()
{
    ShellServices services;
    services.streamer = std::make_unique<StandInStreamer>();
    services.osc = std::make_unique<StandInOSC>();
    services.mixer = std::make_unique<StandInMixer>();
    services.hid = std::make_unique<StandInHID>();
    services.mediaPool = std::make_unique<PoolOfToday>();
    services.pluginCache = std::make_unique<StandInPluginCache>();
    services.audioFiles = std::make_unique<LinkedSndfile>();
    return services;
}

} // namespace zentor
