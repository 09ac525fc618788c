// The audio device module driving a patch through the real PortAudio library
// and its JACK host API, on a JACK server of the test's own on its dummy
// driver at 48000 Hz in periods of 256 frames (no sound card). A JACK client
// of the test records what the device plays; the device's output connected
// back to its input makes a loop-back.

#include "DummyJackServer.h"
#include "RecordingContinuity.h"
#include "devices/AudioDeviceFixture.h"
#include "engine_records/DSPInfo.h"
#include "factory/InstantiationException.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Time.h"
#include "support/RealtimeGuard.h"
#include "support/TempSettings.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zentor::test
{
namespace
{

constexpr int kServerRate = 48000;
constexpr size_t kPeriod = 256;

// A test tone: sample k of the play is (k mod 4096 + 1) / 8192, exact in floats.
class RampModule : public TestModule
{
public:
    RampModule() : TestModule("Ramp") { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }

protected:
    void render() override
    {
        float* out = getSampleOut(0);
        for (uint32_t i = 0; i < getDSPInfo()->blockSize; ++i)
            out[i] = float((next++ % 4096) + 1) / 8192.0f;
    }

private:
    uint32_t next = 0;
};

class JackAudioDevice : public AudioDeviceFixture
{
protected:
    JackAudioDevice() : jack(kServerRate, int(kPeriod)) {}
    ~JackAudioDevice() override
    {
        closeDevices();
        Singleton<DeviceManager>::destroy();
    }

    // The device manager over the real library, the instance at the given
    // rate with an empty root group, and the module of the JACK duplex
    // device's factory entry in it.
    void start(int engineRate)
    {
        ASSERT_TRUE(jack.running) << "jackd did not start: " << jack.startLog;
        // A server that has only just come up may refuse the first client.
        for (int attempt = 0; attempt < 5 && !hasJackDevice(); ++attempt)
        {
            if (attempt > 0)
            {
                devices().close();
                sleepMs(1000);
            }
            devices().init();
        }
        installDeviceModules();
        ASSERT_TRUE(makePatch(engineRate));
        std::vector<TrunelDescription> entries;
        factory->getDescriptions(entries);
        for (const TrunelDescription& entry : entries)
            if (entry.menuPath.find("JACK Audio Connection Kit") != std::string::npos &&
                entry.identifier.rfind("AudioDuplex_", 0) == 0)
                identifier = entry.identifier;
        ASSERT_FALSE(identifier.empty()) << "no JACK duplex device";
        audioDevice = addDevice(identifier);
        ASSERT_NE(audioDevice, nullptr);
    }

    static bool hasJackDevice()
    {
        for (int i = 0; i < devices().getNumAudioDevices(); ++i)
            if (devices().getAudioDeviceInfo(i)->apiName == "JACK Audio Connection Kit")
                return true;
        return false;
    }

    // The first port of the stream's client in that direction.
    std::string streamPort(JackRecorder& client, unsigned long flags)
    {
        const std::vector<std::string> ports = client.foreignPorts(flags);
        return ports.empty() ? std::string() : ports.front();
    }

    // The number on a line of the log that ends with the suffix.
    double numberBefore(const std::string& suffix)
    {
        for (const std::string& message : log.messages())
        {
            const size_t at = message.rfind(suffix);
            if (at == std::string::npos || at + suffix.size() != message.size() ||
                message.rfind(device().getLogName(), 0) != 0)
                continue;
            const std::string number =
                message.substr(device().getLogName().size(), at - device().getLogName().size());
            return std::atof(number.c_str());
        }
        return -1.0;
    }
    AudioDevice& device() { return *audioDevice; }

    TempSettings settings;
    DummyJackServer jack;
    LogCapture log;
    std::string identifier;
    AudioDevice* audioDevice = nullptr;
    // Over every callback of the server's thread.
    RealtimeGuard guard;
};

TEST_F(JackAudioDevice, ATestToneDrivesTheDeviceBlockByBlockForTwoSeconds)
{
    ASSERT_NO_FATAL_FAILURE(start(kServerRate));
    auto* tone = add<RampModule>();
    link(*tone, 0, device(), 0);

    JackRecorder recorder(jack.name, size_t(kServerRate) * 30);
    ASSERT_TRUE(recorder.isActive());
    ASSERT_TRUE(play());
    const std::string output = streamPort(recorder, JackPortIsOutput);
    ASSERT_FALSE(output.empty());
    ASSERT_TRUE(recorder.connect(output, recorder.portName()));
    ASSERT_TRUE(waitUntil([&] { return device().getSamplesProcessed() >= 2u * kServerRate; }));
    ASSERT_TRUE(stop());
    const std::vector<float> heard = recorder.take();
    const size_t xruns = recorder.xruns();

    // Silence before the connection and after the stop; in between the
    // ramp, sample for sample, but for whole blocks of cycles that the
    // server reported as late.
    const Continuity ramp = rampContinuity(heard, kPeriod);
    EXPECT_EQ(ramp.fault, "");
    // A late cycle that the server reports once can cost the block after it too.
    EXPECT_LE(ramp.lostBlocks, 2 * xruns) << "blocks lost without an xrun (" << xruns << " reported)";
    EXPECT_GE(ramp.lastSound + 1 - ramp.firstSound, size_t(kServerRate));

    const std::string name = device().getLogName();
    EXPECT_TRUE(log.contains(name + " in its first callback"));
    EXPECT_TRUE(log.contains(name + "::onPlay() stream started!"));
    EXPECT_TRUE(log.contains(name + ", has started Playing"));
    EXPECT_TRUE(log.contains(name + " has Stopped!"));
    bool totals = false;
    for (const std::string& message : log.messages())
        if (message.rfind(name, 0) == 0 && message.find(" Samples, ") != std::string::npos)
        {
            const double counted = std::atof(message.substr(name.size()).c_str());
            EXPECT_GE(counted, 2.0 * kServerRate - 256);
            EXPECT_LT(counted, 4.0 * kServerRate);
            totals = true;
        }
    EXPECT_TRUE(totals);
    const double rate = numberBefore("Hz");
    EXPECT_GT(rate, kServerRate * 0.75);
    EXPECT_LT(rate, kServerRate * 1.25);
}

TEST_F(JackAudioDevice, TheOutputConnectedBackToTheInputIsMeteredOnTheInput)
{
    ASSERT_NO_FATAL_FAILURE(start(kServerRate));
    auto* constant = add<ConstantModule>(0.5f);
    link(*constant, 0, device(), 0);
    device().setMonitoring(true);

    JackRecorder patchbay(jack.name, 1);
    ASSERT_TRUE(patchbay.isActive());
    ASSERT_TRUE(play());
    const std::string output = streamPort(patchbay, JackPortIsOutput);
    const std::string input = streamPort(patchbay, JackPortIsInput);
    ASSERT_FALSE(output.empty());
    ASSERT_FALSE(input.empty());
    ASSERT_TRUE(patchbay.connect(output, input));
    PeakMeterState* recorded = device().getAudioMeter(ChannelDirectionOutput, 0);
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(waitUntil([&] { return recorded->getHeldPeak() == 0.5f; }));
    EXPECT_EQ(device().getAudioMeter(ChannelDirectionInput, 0)->getHeldPeak(), 0.5f);
    ASSERT_TRUE(stop());
}

TEST_F(JackAudioDevice, TheClientKeepsItsNameItsPortNamesAndItsConnectionsAcrossRestarts)
{
    ASSERT_NO_FATAL_FAILURE(start(kServerRate));
    auto* constant = add<ConstantModule>(0.5f);
    link(*constant, 0, device(), 0);
    JackRecorder patchbay(jack.name, 1);
    ASSERT_TRUE(patchbay.isActive());
    std::vector<std::string> first;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(play());
        std::vector<std::string> ports = patchbay.foreignPorts(JackPortIsOutput);
        const std::vector<std::string> inputs = patchbay.foreignPorts(JackPortIsInput);
        ports.insert(ports.end(), inputs.begin(), inputs.end());
        ASSERT_FALSE(ports.empty());
        for (const std::string& port : ports)
            EXPECT_EQ(port.rfind("Zentor Trunel:", 0), 0u) << port;
        if (round == 0)
        {
            first = ports;
            EXPECT_NE(std::find(ports.begin(), ports.end(), "Zentor Trunel:out_0"), ports.end());
            // An earlier test's connection to a recorder of the same name may
            // already have been made again.
            ASSERT_TRUE(patchbay.connect("Zentor Trunel:out_0", patchbay.portName()) || patchbay.isFed());
        }
        EXPECT_EQ(ports, first);
        EXPECT_TRUE(waitUntil([&] { return patchbay.isFed(); }));
        ASSERT_TRUE(stop());
    }
}

TEST_F(JackAudioDevice, AnEngineRateOtherThanTheServersIsFollowedByTheServersRate)
{
    ASSERT_NO_FATAL_FAILURE(start(44100));
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    FakeMainWindow window(*instance);
    instance->setMainWindow(&window);
    EXPECT_FALSE(play());
    EXPECT_FALSE(device().isPlaying());
    EXPECT_FALSE(errorShown("Portaudio error"));
    ASSERT_EQ(window.statusTexts.size(), 1u);
    EXPECT_NE(window.statusTexts[0].find(" runs at 48000 Hz, not 44100 Hz"), std::string::npos)
        << window.statusTexts[0];
    // The next idle pass applies the server's rate and plays.
    instance->OnIdle(0.0);
    EXPECT_EQ(instance->getDSPInfo()->sampleRateInt, 48000u);
    EXPECT_TRUE(device().isPlaying());
    EXPECT_TRUE(services.errors.empty());
    EXPECT_TRUE(stop());
    instance->setMainWindow(nullptr);
}

TEST_F(JackAudioDevice, ABlockSkippedForAnEditIsFollowedByNormalBlocks)
{
    ASSERT_NO_FATAL_FAILURE(start(kServerRate));
    auto* constant = add<ConstantModule>(0.25f);
    link(*constant, 0, device(), 0);
    ASSERT_TRUE(play());

    const std::string line =
        device().getLogName() + " GraphTryLock() FAILED!! BIG graph operation taking place";
    instance->GraphLock();
    const bool skipped = waitUntil([&] { return log.contains(line); });
    const int processedBefore = constant->processCount();
    instance->GraphUnlock();
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(waitUntil([&] { return constant->processCount() > processedBefore + 2; }));
    EXPECT_FALSE(device().hasCrashed());
    ASSERT_TRUE(stop());
}

TEST_F(JackAudioDevice, AModuleThatThrowsCrashesProcessingOnce)
{
    ASSERT_NO_FATAL_FAILURE(start(kServerRate));
    auto* failing = add<ThrowingModule>();
    link(*failing, 0, device(), 0);
    ASSERT_TRUE(play());
    ASSERT_TRUE(waitUntil([&] { return device().hasCrashed(); }));

    instance->OnIdle(100.0);
    EXPECT_EQ(services.crashMessages.size(), 1u);
    EXPECT_FALSE(devices().isPlaying(instance.get(), true));
    EXPECT_FALSE(device().isPlaying());
    // The module's exception is allocated when thrown and freed when caught:
    // the crash path is not held to the real-time rules.
    guard.takeCounts();
    EXPECT_EQ(log.count(device().getLogName() + " std::exception(boom) in audio thread setting crashed flag"),
              1u);
    // The stream is closed; a callback that still came would abort at once.
    EXPECT_EQ(device().processBlock(nullptr, nullptr, 256, nullptr), paAbort);
}

TEST_F(JackAudioDevice, ASecondAudioDeviceIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(start(kServerRate));
    // The held device is not offered again; every other one is refused.
    EXPECT_EQ(factory->createTrunel(instance.get(), identifier), nullptr);
    std::vector<TrunelDescription> entries;
    factory->getDescriptions(entries);
    for (const TrunelDescription& entry : entries)
    {
        if (entry.identifier == identifier)
            continue;
        SCOPED_TRACE(entry.identifier);
        try
        {
            delete factory->createTrunel(instance.get(), entry.identifier);
            ADD_FAILURE() << "a second device was made";
        }
        catch (const InstantiationException& refusal)
        {
            EXPECT_STREQ(refusal.what(), "Only one audio device on the patchbay at the same time");
        }
    }
}

} // namespace

namespace lost_device_rows
{

// Its block waits while the test holds it: a callback that does not return,
// as a stuck plug-in's.
class HeldModule : public TestModule
{
public:
    HeldModule() : TestModule("Held") { setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1); }
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};

protected:
    void render() override
    {
        if (!hold.load())
            return;
        RealtimeGuardExemption exempt("a block that hangs, as a stuck plug-in's does");
        holding.store(true);
        while (hold.load())
            sleepMs(1);
    }
};

class LostDevice : public JackAudioDevice
{
public:
    // Once PortAudio gave up a stream it is not terminated again in this
    // process: each row runs in a process of its own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void serverDies()
    {
        ASSERT_NO_FATAL_FAILURE(start(kServerRate));
        auto* tone = add<RampModule>();
        link(*tone, 0, device(), 0);
        ASSERT_TRUE(play());
        ASSERT_TRUE(waitUntil([&] { return device().getSamplesProcessed() >= kPeriod * 8; }));
        jack.killNow();
        // Noticed on the GUI's idle: the message names the device.
        std::string message;
        const bool noticed = waitUntil([&] { return devices().audioDeviceLost(instance.get(), message); },
                                       std::chrono::seconds(2));
        ASSERT_TRUE(noticed) << "the server's death went unnoticed";
        EXPECT_NE(message.find(device().getName()), std::string::npos) << message;
        EXPECT_TRUE(log.contains(device().getLogName() +
                                 ": the stream ended on its own; its server or driver "
                                 "went away"));
        // Stop returns: the dead stream is left alone.
        EXPECT_TRUE(stop());
        EXPECT_TRUE(log.contains(device().getLogName() + ": its device went away, the stream is left open"));
    }

    // The server started again under its name: a play plays through it on
    // the program's own client, which the server's other clients reach
    // under PortAudio's client and port names.
    void serverComesBack()
    {
        ASSERT_NO_FATAL_FAILURE(serverDies());
        ASSERT_TRUE(jack.restart()) << "jackd did not start again";
        JackRecorder recorder(jack.name, size_t(kServerRate) * 10);
        ASSERT_TRUE(recorder.isActive());
        ASSERT_TRUE(play());
        EXPECT_TRUE(device().isPlaying());
        ASSERT_TRUE(recorder.connect("Zentor Trunel:out_0", recorder.portName()));
        const uint64_t before = device().getSamplesProcessed();
        ASSERT_TRUE(waitUntil([&] { return device().getSamplesProcessed() >= before + kPeriod * 64; }));
        ASSERT_TRUE(waitUntil([&] { return recorder.isFed(); }));
        ASSERT_TRUE(stop());
        EXPECT_TRUE(log.contains(device().getLogName() + " has Stopped!"));
        // The ramp, block for block, from where the connection was made.
        const std::vector<float> heard = recorder.take();
        const auto sounding =
            std::count_if(heard.begin(), heard.end(), [](float sample) { return sample > 0.0f; });
        EXPECT_GE(size_t(sounding), kPeriod * 8);
        const Continuity ramp = rampContinuity(heard, kPeriod);
        EXPECT_EQ(ramp.fault, "");
    }

    // Stopped after the loss, the device tells that it takes a stream again
    // only once the server runs again; then a play plays through it.
    void serverReturnIsNoticed()
    {
        ASSERT_NO_FATAL_FAILURE(serverDies());
        const auto returned = [&] { return devices().audioDeviceReturned(instance.get()); };
        // Polled as the GUI's idle polls it, for longer than a question takes.
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_FALSE(returned()) << "no server runs";
            sleepMs(250);
        }
        ASSERT_TRUE(jack.restart()) << "jackd did not start again";
        ASSERT_TRUE(waitUntil(returned, std::chrono::seconds(10))) << "the server's return went unnoticed";
        EXPECT_TRUE(log.contains(device().getLogName() + ": its JACK server runs again"));
        ASSERT_TRUE(play());
        EXPECT_TRUE(device().isPlaying());
        const uint64_t before = device().getSamplesProcessed();
        ASSERT_TRUE(waitUntil([&] { return device().getSamplesProcessed() >= before + kPeriod * 16; }));
        // A device that plays has not come back: it never went.
        EXPECT_FALSE(returned());
        ASSERT_TRUE(stop());
        EXPECT_FALSE(returned());
    }

    void callbackHangs()
    {
        ASSERT_NO_FATAL_FAILURE(start(kServerRate));
        auto* held = add<HeldModule>();
        link(*held, 0, device(), 0);
        ASSERT_TRUE(play());
        held->hold.store(true);
        ASSERT_TRUE(waitUntil([&] { return held->holding.load(); }));
        // Nothing was lost: a long block is not a device gone.
        std::string message;
        sleepMs(AudioDevice::kSilentDeviceMs + 300);
        EXPECT_FALSE(devices().audioDeviceLost(instance.get(), message)) << message;
        EXPECT_TRUE(stop());
        EXPECT_TRUE(log.contains(device().getLogName() +
                                 ": closing the stream did not end within 2000 ms; the stream is left open"));
        // The block ends at last, and with it the close left behind.
        held->hold.store(false);
        sleepMs(300);
    }
};

TEST_F(LostDevice, StopReturnsAndPortAudioIsLeftAloneAtTheEnd)
{
    struct Row
    {
        const char* name;
        void (LostDevice::*fault)();
    };
    const Row rows[] = {
        {"the JACK server killed while the patch plays", &LostDevice::serverDies},
        {"a callback that does not return", &LostDevice::callbackHangs},
        {"the JACK server killed and started again", &LostDevice::serverComesBack},
        {"the JACK server killed and started again, asked whether it is back",
         &LostDevice::serverReturnIsNoticed},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                (this->*row.fault)();
                closeDevices();
                // Terminating PortAudio would close the stream left open.
                EXPECT_TRUE(log.contains("DeviceManager::close() Pa_Terminate left out: a stream whose "
                                         "device went away is still open"));
                std::fflush(nullptr);
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace lost_device_rows
} // namespace zentor::test
