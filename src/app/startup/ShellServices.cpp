// The program's services that start-up and shut-down reach in their fixed
// order (app/startup/TrunelApp.cpp).

#include "app/startup/ShellServices.h"

#include "app/mainwindow/DiskLoad.h"
#include "app/startup/OSCStartup.h"
#include "app/startup/ReWireStartup.h"
#include "devices/HIDManager.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "media/KormFactory.h"
#include "media/MediaPool.h"
#include "media/Streamer.h"
#include "platform/library/VSTDLLCache.h"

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
class HIDManagerSingleton : public HIDManagerService
{
public:
    void close() override { Singleton<ZHIDManager>::destroy(); }
};

class MediaPoolSingleton : public MediaPoolService
{
public:
    void buildFileTypeList() override { Singleton<MediaPool>::instance().buildFileTypeList(); }
    void close() override { Singleton<MediaPool>::destroy(); }
};

// The VST 2 and module plug-in libraries: a library still held when every
// module is gone is unloaded here.
class VSTLibraryCache : public PluginCacheService
{
public:
    void close() override
    {
        const int held = platform::VSTDLLCache::instance().closeAll();
        if (held > 0)
            logInfoLine() << "VSTDLLCache: " << held << " libraries still held, unloaded";
    }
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

ShellServices makeProgramShellServices()
{
    ShellServices services;
    services.streamer = std::make_unique<StreamerService>();
    services.osc = makeOSCService();
    services.mixer = makeReWireMixerService();
    services.hid = std::make_unique<HIDManagerSingleton>();
    services.mediaPool = std::make_unique<MediaPoolSingleton>();
    services.pluginCache = std::make_unique<VSTLibraryCache>();
    services.audioFiles = std::make_unique<AudioFileFront>();
    return services;
}

} // namespace zentor
