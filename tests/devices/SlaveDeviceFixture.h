#pragma once
// A running instance in slave mode at 48000 Hz in blocks of 256 whose root
// group holds the slave device of the factory, its link published under
// names of this test process in a private folder, a scripted wait for the
// master application, and an in-process client of the link on a thread of
// its own that maps, connects, exchanges and reconnects as the device
// library does.

#include "devices/DeviceModules.h"
#include "devices/SlaveDevice.h"
#include "devices/SlaveWaitDialog.h"
#include "engine/InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "factory/SlaveDeviceFactory.h"
#include "foundation/HandOffFile.h"
#include "hostlink/LinkTestClient.h"
#include "platform/hostlink/SharedBlock.h"
#include "support/TempFolder.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace zentor::test
{

class NoLinkScheduling : public hostlink::LinkSchedulingSystem
{
public:
    int realtimePriorityLimit() override { return 1; }
    int lowestNice() override { return 0; }
    int applyThread(const hostlink::LinkScheduling&) override { return 0; }
    int applyNice(int) override { return 0; }
};

// The wait for the master application: records what it was asked, runs
// `during` once, then cancels at once or waits for the flag.
class ScriptedWait : public WaitDialog
{
public:
    bool waitFor(const std::atomic<bool>& flag, const std::string& shownTitle,
                 const std::string& shownMessage) override
    {
        ++calls;
        title = shownTitle;
        message = shownMessage;
        if (during)
            during();
        if (cancel)
            return false;
        return waitUntil([&] { return flag.load(); }, std::chrono::seconds(20));
    }

    bool cancel = false;
    std::function<void()> during;
    int calls = 0;
    std::string title;
    std::string message;
};

// The device library's end, in process. Each block it fills the inputs
// (prepare), makes one round trip and reads the outputs (received); a
// failed round trip closes its end, and it connects again to whatever
// server publishes next, unless told to stop.
class ThreadClient
{
public:
    ThreadClient(std::string dataName, std::string controlName, std::string socketPath)
        : dataName(std::move(dataName)), controlName(std::move(controlName)),
          socketPath(std::move(socketPath))
    {
    }
    ~ThreadClient() { stop(); }

    void start(int32_t blockFrames, int32_t sampleRate)
    {
        frames = blockFrames;
        rate = sampleRate;
        thread = std::thread([this] { run(); });
    }
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }
    bool waitForExchanges(int count)
    {
        return waitUntil([&] { return exchanges.load() >= count; }, std::chrono::seconds(20));
    }

    // Set before start: the client's thread reads them.
    std::function<void(hostlink::LinkDataBlock&)> prepare;
    std::function<void(hostlink::LinkDataBlock&)> received;
    // While set, no request is sent (a mixer that stopped calling).
    std::atomic<bool> paused{false};
    // Sends the next request and closes its end without reading the reply.
    std::atomic<bool> dieInsideBlock{false};
    std::atomic<int> exchanges{0};
    std::atomic<int> failures{0};
    std::atomic<int> connections{0};

private:
    void run()
    {
        while (!stopping)
        {
            if (!client || client->control().connected.load() != 1)
            {
                connect();
                continue;
            }
            if (paused)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            hostlink::LinkDataBlock& data = client->data();
            data.buffSizeClient = frames;
            data.sampleRateClient = rate;
            if (prepare)
                prepare(data);
            if (dieInsideBlock.exchange(false))
            {
                client->socket.sendMessage();
                client.reset();
                continue;
            }
            if (!client->roundTrip(15, 0x20))
            {
                ++failures;
                client.reset();
                continue;
            }
            if (received)
                received(data);
            ++exchanges;
        }
        if (client)
            client->control().connected.store(0);
        client.reset();
    }

    void connect()
    {
        client = std::make_unique<LinkTestClient>();
        if (!client->map(dataName, controlName) || client->control().serverReady.load() == 0 ||
            !client->connect(socketPath))
        {
            client.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return;
        }
        ++connections;
    }

    std::string dataName;
    std::string controlName;
    std::string socketPath;
    int32_t frames = 256;
    int32_t rate = 48000;
    std::unique_ptr<LinkTestClient> client;
    std::thread thread;
    std::atomic<bool> stopping{false};
};

class SlaveDeviceFixture : public InstanceTest
{
protected:
    static constexpr int kRate = 48000;
    static constexpr int kFrames = 256;

    SlaveDeviceFixture()
    {
        static std::atomic<int> counter{0};
        const std::string tag = std::to_string(getpid()) + "-" + std::to_string(counter++);
        options = LinkServerOptions{"/trunel-slave-data-" + tag,
                                    "/trunel-slave-keys-" + tag,
                                    runtime.path() + "/truneltestpipe",
                                    geteuid(),
                                    &scheduling,
                                    10};
        devices().setSlaveMode(true);
        devices().init();
        installDeviceModules();
        setWaitDialog(&wait);
        TrunelInstance& running = make(kRate, kFrames);
        auto group = std::make_unique<TrunelGroup>();
        EXPECT_TRUE(group->init(&running, running.getDSPInfo()));
        services.document->root = std::move(group);
        factory = std::make_unique<SlaveDeviceFactory>();
    }
    ~SlaveDeviceFixture() override
    {
        client.reset();
        instance.reset();
        factory.reset();
        setDeviceModuleMaker(nullptr);
        setWaitDialog(nullptr);
        devices().close();
        devices().setSlaveMode(false);
        hostlink::SharedBlock::unlink(options.dataBlockName);
        hostlink::SharedBlock::unlink(options.controlBlockName);
    }

    TrunelGroup& root() { return *instance->getRootGroup(); }

    // The factory's slave device, in the patch and holding its device.
    SlaveDevice* addSlave()
    {
        auto* device = dynamic_cast<SlaveDevice*>(factory->createTrunel(instance.get(), "SlaveDuplex_0"));
        EXPECT_NE(device, nullptr);
        if (!device)
            return nullptr;
        device->setLinkServerOptions(options);
        EXPECT_TRUE(device->init(instance.get(), instance->getDSPInfo()));
        EXPECT_TRUE(root().addTrunel(device));
        device->acquire();
        return device;
    }

    template <class Module, class... Arguments> Module* add(Arguments&&... arguments)
    {
        auto* module = new Module(std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
        EXPECT_TRUE(root().addTrunel(module));
        return module;
    }

    void link(Trunel& source, uint32_t output, Trunel& destination, uint32_t input)
    {
        ASSERT_TRUE(
            root().linkTrunels(TrunelLink{source.getUID(), output, destination.getUID(), input}, true));
    }

    struct ClientHooks
    {
        std::function<void(hostlink::LinkDataBlock&)> prepare;
        std::function<void(hostlink::LinkDataBlock&)> received;
    };

    ThreadClient& startClient(int32_t frames = kFrames, int32_t rate = kRate, ClientHooks hooks = {})
    {
        client = std::make_unique<ThreadClient>(options.dataBlockName, options.controlBlockName,
                                                options.socketPath);
        client->prepare = std::move(hooks.prepare);
        client->received = std::move(hooks.received);
        client->start(frames, rate);
        return *client;
    }

    // The control word at a byte offset, read through a mapping of our own.
    int32_t controlWord(size_t offset)
    {
        hostlink::SharedBlock view;
        if (view.open(options.controlBlockName, hostlink::kLinkControlBlockSize, false) != 0)
            return -1;
        return static_cast<std::atomic<int32_t>*>(view.data())[offset / 4].load();
    }

    bool play() { return devices().requestPlayStop(instance.get(), true); }
    bool stop() { return devices().requestPlayStop(instance.get(), false); }

    bool errorShown(const std::string& text) const
    {
        for (const std::string& error : services.errors)
            if (error.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempFolder runtime;
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.path()};
    LogCapture log;
    NoLinkScheduling scheduling;
    LinkServerOptions options;
    ScriptedWait wait;
    std::unique_ptr<SlaveDeviceFactory> factory;
    std::unique_ptr<ThreadClient> client;
};

} // namespace zentor::test
