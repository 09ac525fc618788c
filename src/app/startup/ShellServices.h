#pragma once
// The services of other subsystems that start-up and shut-down create and
// close in their fixed order: the streaming thread, the OSC singletons, the
// device-library mixer side, the HID manager, the media pool, the plug-in
// library cache and the audio-file library front. Each sits behind a small
// interface; makeProgramShellServices gives the program's, tests hand in
// recording doubles. GUI thread only.

#include <memory>
#include <string>

namespace zentor
{

class StreamingService
{
public:
    virtual ~StreamingService() = default;
    // Creates the streaming singleton; its thread starts.
    virtual void start() = 0;
    // Waits until the thread has finished every pending request; the thread
    // object then deletes itself.
    virtual void die() = 0;
    // Forgets the singleton after die (nothing is deleted).
    virtual void forget() = 0;
};

class TrunelInstance;

class OSCService
{
public:
    virtual ~OSCService() = default;
    virtual void startServer() = 0;
    // The running instance whose play state the commands read; null before
    // it exists and before it is deleted.
    virtual void instanceChanged(TrunelInstance* instance) { (void)instance; }
    virtual void createMonitor() = 0;
    // Each does nothing when its singleton was never made.
    virtual void closeClient() = 0;
    virtual void closeServer() = 0;
    virtual void closeMonitor() = 0;
};

class MixerManagerService
{
public:
    virtual ~MixerManagerService() = default;
    // The mixer side of the device library, at the settings' rate and size.
    virtual void init(int sampleRate, int blockSize) = 0;
    virtual void close() = 0;
};

class HIDManagerService
{
public:
    virtual ~HIDManagerService() = default;
    virtual void close() = 0;
};

class MediaPoolService
{
public:
    virtual ~MediaPoolService() = default;
    // The file-dialog filters of the formats the audio-file libraries read.
    virtual void buildFileTypeList() = 0;
    // Frees every loaded file.
    virtual void close() = 0;
};

class PluginCacheService
{
public:
    virtual ~PluginCacheService() = default;
    // Unloads the plug-in libraries still held; after the factory is gone.
    virtual void close() = 0;
};

class AudioFileLibraries
{
public:
    virtual ~AudioFileLibraries() = default;
    // True when at least one of the two libraries is there.
    virtual bool load(const std::string& sndfilePath, const std::string& kormPath) = 0;
    virtual void close() = 0;
};

struct ShellServices
{
    std::unique_ptr<StreamingService> streamer;
    std::unique_ptr<OSCService> osc;
    std::unique_ptr<MixerManagerService> mixer;
    std::unique_ptr<HIDManagerService> hid;
    std::unique_ptr<MediaPoolService> mediaPool;
    std::unique_ptr<PluginCacheService> pluginCache;
    std::unique_ptr<AudioFileLibraries> audioFiles;
};

// The program's services: the streaming thread, the OSC server
// (app/startup/OSCStartup.h), the mixer side (app/startup/ReWireStartup.h), the HID manager
// and media pool singletons, the VST 2 and module plug-in library cache
// (platform/library/VSTDLLCache.h), and the audio-file front with both
// libraries loaded at run time.
ShellServices makeProgramShellServices();

} // namespace zentor
