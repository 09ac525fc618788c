// The stand-ins of the services that start-up and shut-down reach before
// their subsystems exist. Each logs what its subsystem will log at the same
// step, so the log of a run already shows the whole order.

#include "app/ShellServices.h"

#include "app/DiskLoad.h"
#include "app/OSCStartup.h"
#include "app/ReWireStartup.h"
#include "devices/HIDManager.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/MediaPool.h"
#include "media/Streamer.h"

#include <atomic>

namespace zentor
{
namespace
{

// The streaming thread, whose load the main window shows as "disk".
class StreamerService : public StreamingService, public DiskLoadSource
{
public:
    void start() override
    {
        Streamer::instance();
        setDiskLoadSource(this);
    }
    void die() override
    {
        Streamer* streamer = Streamer::get();
        if (!streamer)
            return;
        setDiskLoadSource(nullptr);
        std::atomic<int> done{0};
        streamer->die(&done);
    }
    void forget() override { Streamer::forget(); }
    float averageLoad() override
    {
        Streamer* streamer = Streamer::get();
        return streamer ? streamer->getLoad() : 0.0f;
    }
};

// The HID manager, made by the first HID-to-MIDI module.
class HIDOfToday : public HIDManagerService
{
public:
    void close() override { Singleton<ZHIDManager>::destroy(); }
};

class PoolOfToday : public MediaPoolService
{
public:
    void buildFileTypeList() override { Singleton<MediaPool>::instance().buildFileTypeList(); }
    void close() override { Singleton<MediaPool>::destroy(); }
};

class StandInPluginCache : public PluginCacheService
{
public:
    void close() override {}
};

// The audio-file library front, both libraries bound at run time.
class AudioFileFront : public AudioFileLibraries
{
public:
    bool load(const std::string& sndfilePath, const std::string& kormPath) override
    {
        return Singleton<KORM::Factory>::instance().loadLibraries(sndfilePath, kormPath);
    }
    void close() override { Singleton<KORM::Factory>::destroy(); }
};

} // namespace

ShellServices makeStandInShellServices()
{
    ShellServices services;
    services.streamer = std::make_unique<StreamerService>();
    services.osc = makeOSCService();
    services.mixer = makeReWireMixerService();
    services.hid = std::make_unique<HIDOfToday>();
    services.mediaPool = std::make_unique<PoolOfToday>();
    services.pluginCache = std::make_unique<StandInPluginCache>();
    services.audioFiles = std::make_unique<AudioFileFront>();
    return services;
}

} // namespace zentor
