#pragma once
// The device library as a mixer sees it: the built module loaded with
// dlopen in a fresh home (settings, data and run-time folders, a link tag
// of its own), its 16 entry points, and an in-process host serving the
// link (the program's own link server) whose block callback the test
// writes. Dropping the fixture closes the device and unloads the module,
// so each test starts with the library's state as loaded.

#include "devices/SlaveLinkServer.h"
#include "platform/hostlink/SharedBlock.h"
#include "rewire_device/DeviceRecords.h"
#include "rewire_device/DeviceTime.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zentor::rewire::test
{

using zentor::test::ScopedEnv;
using zentor::test::TempFolder;
using zentor::test::waitUntil;

class QuietScheduling : public hostlink::LinkSchedulingSystem
{
public:
    int realtimePriorityLimit() override { return 1; }
    int lowestNice() override { return 0; }
    int applyThread(const hostlink::LinkScheduling&) override { return 0; }
    int applyNice(int) override { return 0; }
};

struct EntryPoints
{
    decltype(&RWDEFOpenDevice) open;
    decltype(&RWDEFCloseDevice) close;
    decltype(&RWDEFGetDeviceNameAndVersion) nameAndVersion;
    decltype(&RWDEFGetDeviceInfo) deviceInfo;
    decltype(&RWDEFGetEventInfo) eventInfo;
    decltype(&RWDEFGetEventBusInfo) busInfo;
    decltype(&RWDEFGetEventChannelInfo) channelInfo;
    decltype(&RWDEFGetEventControllerInfo) controllerInfo;
    decltype(&RWDEFGetEventNoteInfo) noteInfo;
    decltype(&RWDEFSetAudioInfo) setAudioInfo;
    decltype(&RWDEFLaunchPanelApp) launch;
    decltype(&RWDEFIsPanelAppLaunched) isLaunched;
    decltype(&RWDEFQuitPanelApp) quit;
    decltype(&RWDEFIsCloseOK) isCloseOK;
    decltype(&RWDEFIdle) idle;
    decltype(&RWDEFDriveAudio) drive;
};

// One mixer block: its records, buffers and event arrays.
struct MixerBlock
{
    explicit MixerBlock(int frames, int channels = 2, int outputCapacity = 64)
        : audio(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), -7.0f)),
          outputEvents(static_cast<size_t>(outputCapacity))
    {
        input.structSize = sizeof input;
        input.framesToRender = frames;
        input.tempo = 120000;
        input.timeSigNumerator = 4;
        input.timeSigDenominator = 4;
        input.playMode = 1;
        for (int i = 0; i < channels; ++i)
        {
            input.buffers[i] = audio[static_cast<size_t>(i)].data();
            setBitInField(input.requestedChannels, i);
        }
    }
    // Clears the output record before a drive.
    void prepare()
    {
        output = DriveAudioOutput{};
        output.structSize = sizeof output;
        output.events = outputEvents.data();
        output.eventCapacity = static_cast<int32_t>(outputEvents.size());
        input.events = inputEvents.data();
        input.eventCount = static_cast<int32_t>(inputEvents.size());
    }

    DriveAudioInput input{};
    DriveAudioOutput output{};
    std::vector<std::vector<float>> audio;
    std::vector<ReWireEvent> inputEvents;
    std::vector<ReWireEvent> outputEvents;
};

class LoadedDevice : public ::testing::Test
{
protected:
    LoadedDevice()
    {
        chmod(runtime.path().c_str(), 0700);
        mkdir((data.path() + "/Zentor").c_str(), 0700);
        mkdir((data.path() + "/Zentor/Trunel").c_str(), 0700);
        mkdir((config.path() + "/ZentorTrunel").c_str(), 0700);
    }
    ~LoadedDevice() override
    {
        unload();
        stopHost();
        hostlink::SharedBlock::unlink(hostlink::linkDataBlockName());
        hostlink::SharedBlock::unlink(hostlink::linkControlBlockName());
    }

    void setting(const std::string& key, const std::string& value)
    {
        std::ofstream(config.path() + "/ZentorTrunel/ZentorTrunel.conf", std::ios::app)
            << key << "=" << value << "\n";
    }

    void load()
    {
        handle = dlopen(TRUNEL_DEVICE_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        const auto find = [&](auto& entry, const char* name)
        {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
            ASSERT_NE(entry, nullptr) << name;
        };
        find(rw.open, "RWDEFOpenDevice");
        find(rw.close, "RWDEFCloseDevice");
        find(rw.nameAndVersion, "RWDEFGetDeviceNameAndVersion");
        find(rw.deviceInfo, "RWDEFGetDeviceInfo");
        find(rw.eventInfo, "RWDEFGetEventInfo");
        find(rw.busInfo, "RWDEFGetEventBusInfo");
        find(rw.channelInfo, "RWDEFGetEventChannelInfo");
        find(rw.controllerInfo, "RWDEFGetEventControllerInfo");
        find(rw.noteInfo, "RWDEFGetEventNoteInfo");
        find(rw.setAudioInfo, "RWDEFSetAudioInfo");
        find(rw.launch, "RWDEFLaunchPanelApp");
        find(rw.isLaunched, "RWDEFIsPanelAppLaunched");
        find(rw.quit, "RWDEFQuitPanelApp");
        find(rw.isCloseOK, "RWDEFIsCloseOK");
        find(rw.idle, "RWDEFIdle");
        find(rw.drive, "RWDEFDriveAudio");
    }
    void unload()
    {
        if (handle == nullptr)
            return;
        if (opened)
            rw.close();
        opened = false;
        dlclose(handle);
        handle = nullptr;
    }

    // Open at rate and maximum block, the information calls, set audio information.
    void openDevice(int rate, int maxBlock)
    {
        load();
        OpenRecord record{sizeof(OpenRecord), 0, rate, maxBlock};
        ASSERT_EQ(rw.open(&record), 1);
        opened = true;
        info = std::make_unique<DeviceInfoRecord>();
        rw.deviceInfo(info.get());
        AudioInfoRecord audioInfo{sizeof(AudioInfoRecord), rate, maxBlock};
        rw.setAudioInfo(&audioInfo);
    }

    // Drives until the idle call sees the request and makes the device.
    void driveAndIdle(MixerBlock& block)
    {
        block.prepare();
        rw.drive(&block.input, &block.output);
        rw.idle();
    }

    // The in-process host: each request calls onBlock on its thread.
    void startHost()
    {
        options = defaultLinkServerOptions();
        // The server's thread may outlive a test by a moment.
        static QuietScheduling scheduling;
        options.scheduling = &scheduling;
        options.idleSleepMs = 5;
        server = ztr_ah_server_create(options);
        ASSERT_EQ(ztr_ah_server_attach(
                      server,
                      [](hostlink::LinkDataBlock* block, void* user)
                      {
                          auto* self = static_cast<LoadedDevice*>(user);
                          ++self->hostBlocks;
                          if (self->onBlock)
                              self->onBlock(*block);
                      },
                      [](void* user) { static_cast<LoadedDevice*>(user)->hostEnded = true; }, this),
                  0);
    }
    // Ends the host's server; with wait, until its thread has called back
    // (it ends once the client is gone or sends its next request).
    void stopHost(bool wait = true)
    {
        if (server == nullptr)
            return;
        ztr_ah_server_destroy(server);
        server = nullptr;
        if (wait)
            waitUntil([&] { return hostEnded.load(); }, std::chrono::seconds(10));
    }

    std::string deviceLogText() const
    {
        std::ifstream in(data.path() + "/Zentor/Trunel/Zentor Trunel Device.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempFolder runtime;
    TempFolder config;
    TempFolder data;
    TempFolder temp;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", config.path()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", data.path()};
    ScopedEnv tempEnv{"TMPDIR", temp.path()};
    ScopedEnv tagEnv{"TRUNEL_LINK_TAG", "devlib-" + std::to_string(getpid())};
    void* handle = nullptr;
    bool opened = false;
    EntryPoints rw{};
    std::unique_ptr<DeviceInfoRecord> info;
    LinkServerOptions options;
    ztr_ah_server* server = nullptr;
    std::function<void(hostlink::LinkDataBlock&)> onBlock;
    std::atomic<int> hostBlocks{0};
    std::atomic<bool> hostEnded{false};
};

} // namespace zentor::rewire::test
