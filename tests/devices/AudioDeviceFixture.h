#pragma once
// An instance whose root group holds the audio device module of a factory
// entry and the test modules around it, and a module that throws from its
// processing. The tests set up the device manager themselves; their
// destructors call closeDevices before anything of their own.

#include "devices/AudioDevice.h"
#include "devices/DeviceModules.h"
#include "engine/InstanceFixture.h"
#include "factory/AudioDeviceFactory.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zentor::test
{

// Throws from its processing: a runtime_error "boom", or an int when `unknown`.
class ThrowingModule : public TestModule
{
public:
    explicit ThrowingModule(bool unknown = false) : TestModule("Throwing"), unknown(unknown)
    {
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
    }

protected:
    void render() override
    {
        RealtimeGuardExemption exempt("a fake that throws, to test the crash path");
        if (unknown)
            throw 42;
        throw std::runtime_error("boom");
    }

private:
    bool unknown;
};

class AudioDeviceFixture : public InstanceTest
{
protected:
    // The instance at the rate in blocks of 256 with an empty root group, and
    // the audio device factory; false when the group did not initialise.
    bool makePatch(int sampleRate)
    {
        TrunelInstance& running = make(sampleRate, 256);
        auto group = std::make_unique<TrunelGroup>();
        const bool ready = group->init(&running, running.getDSPInfo());
        services.document->root = std::move(group);
        factory = std::make_unique<AudioDeviceFactory>();
        return ready;
    }

    // The instance and the factory go, then the device manager closes.
    void closeDevices()
    {
        instance.reset();
        factory.reset();
        setDeviceModuleMaker(nullptr);
        devices().close();
    }

    TrunelGroup& root() { return *instance->getRootGroup(); }

    // The module of a factory entry, in the patch and holding its device.
    AudioDevice* addDevice(const std::string& identifier)
    {
        auto* device = dynamic_cast<AudioDevice*>(factory->createTrunel(instance.get(), identifier));
        EXPECT_NE(device, nullptr);
        if (!device)
            return nullptr;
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

    bool play() { return devices().requestPlayStop(instance.get(), true); }
    bool stop() { return devices().requestPlayStop(instance.get(), false); }

    // Whether an error shown to the user holds the text.
    bool errorShown(const std::string& text) const
    {
        for (const std::string& error : services.errors)
            if (error.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<AudioDeviceFactory> factory;
};

} // namespace zentor::test
