// The audio device module over a stand-in for the PortAudio streams: the
// stream it opens, one block of the patch run by its callback, the failures
// of each step, the ASIO channel selection and channel-count refresh, the
// latency report and the stop report.

#include "AudioDeviceFixture.h"
#include "FakeStreams.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceFakes.h"
#include "engine/Timer.h"
#include "engine_records/DSPInfo.h"
#include "factory/InstantiationException.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/parameters/Parameter.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <atomic>
#include <deque>
#include <thread>

namespace zentor::test
{
namespace
{

// Records 0 "Card(duplex)" (ALSA, 2 in, 4 out), 1 "Multi(duplex)" (ASIO,
// 4 in, 4 out) and 2 "Speakers(out)" (ALSA, 2 out); an instance at 44100 Hz
// in blocks of 256 with an empty root group. Every callback runs under the
// real-time guard.
class AudioDeviceTest : public AudioDeviceFixture
{
protected:
    // The manager gets the fake library before init. The stream fake is given the same three
    // devices in the same order and with the same channel counts, because both are addressed by
    // device index. The patch comes last, once the device modules are installed.
    AudioDeviceTest()
    {
        library.apis = {"ALSA", "ASIO"};
        library.devices = {FakePortAudio::device("Card", 0, 2, 4), FakePortAudio::device("Multi", 1, 4, 4),
                           FakePortAudio::device("Speakers", 0, 0, 2)};
        devices().setPortAudioLibrary(&library);
        devices().init();
        streams.addDevice(0, 2, 4);
        streams.addDevice(1, 4, 4);
        streams.addDevice(2, 0, 2);
        installDeviceModules();
        EXPECT_TRUE(makePatch(44100));
    }
    // This body runs before the members are destroyed, so the devices are closed while the fake
    // library and streams still exist. The manager then drops its pointer to the library, which
    // would otherwise dangle.
    ~AudioDeviceTest() override
    {
        closeDevices();
        devices().setPortAudioLibrary(nullptr);
    }

    // Members are destroyed in reverse order: the guard goes first and the log capture last, so
    // the log outlives both fakes.
    LogCapture log;
    FakePortAudio library;
    FakeStreams streams;
    RealtimeGuard guard;
};

// Compares exactly, without a tolerance. The check for an empty buffer matters because the loop
// would otherwise pass without comparing anything. A failed assertion leaves this helper but not
// the calling test.
void expectAll(const std::vector<float>& samples, float value)
{
    ASSERT_FALSE(samples.empty());
    for (float sample : samples)
        ASSERT_EQ(sample, value);
}

// Directions are seen from the patch: the device module's outputs deliver what was recorded, and
// its inputs take what is to be played. Recorded 0.3 through the gain of 2 gives 0.6 on output 1,
// and 0.25 + 0.5 gives 0.75 on output 2.
TEST_F(AudioDeviceTest, ABlockBringsTheRecordingInAndSumsWhatThePatchSendsToEachOutput)
{
    //   recorded input 0 -> device output channel 0 -> Gain(x2) -> device input 1
    //   Constant(0.25) + Constant(0.5)                        -> device input 2
    //   device inputs 0 and 3 have no link
    AudioDevice* device = addDevice("AudioDuplex_0");
    auto* gain = add<GainModule>(2.0f);
    auto* quarter = add<ConstantModule>(0.25f);
    auto* half = add<ConstantModule>(0.5f);
    link(*device, 0, *gain, 0);
    link(*gain, 0, *device, 1);
    link(*quarter, 0, *device, 2);
    link(*half, 0, *device, 2);
    device->setMonitoring(true);

    ASSERT_TRUE(play());
    EXPECT_TRUE(device->isPlaying());
    const FakeStreams::Open& open = streams.opens.at(0);
    EXPECT_TRUE(open.hasInput);
    EXPECT_EQ(open.input.channelCount, 2);
    EXPECT_EQ(open.output.channelCount, 4);
    EXPECT_EQ(open.output.sampleFormat, paFloat32 | paNonInterleaved);
    EXPECT_EQ(open.sampleRate, 44100.0);
    EXPECT_EQ(open.frames, 256u);
    EXPECT_EQ(open.flags, PaStreamFlags(paDitherOff));
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)) in its first callback"));
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex))::onPlay() stream started!"));
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)), has started Playing"));

    streams.fillInput(0, 0.3f);
    // The buffers start at 9, a value the patch can't produce, so the zeros expected on the
    // unlinked outputs 0 and 3 prove that the callback wrote them.
    streams.fillOutputs(9.0f);
    // Read after play, so that the comparison below counts the one block run here and nothing
    // processed while starting.
    const int processed = gain->processCount();
    ASSERT_EQ(streams.runBlock(), paContinue);
    expectAll(streams.outputs[0], 0.0f);
    expectAll(streams.outputs[1], 0.6f);
    expectAll(streams.outputs[2], 0.75f);
    expectAll(streams.outputs[3], 0.0f);
    EXPECT_EQ(gain->processCount(), processed + 1);
    EXPECT_EQ(device->getAudioMeter(ChannelDirectionOutput, 0)->getHeldPeak(), 0.3f);
    EXPECT_EQ(device->getAudioMeter(ChannelDirectionInput, 2)->getHeldPeak(), 0.75f);
    EXPECT_EQ(device->getSamplesProcessed(), 256u);
    std::vector<float> loads;
    devices().getCPULoads(instance.get(), loads, 1);
    EXPECT_EQ(loads, (std::vector<float>{0.25f}));

    ASSERT_TRUE(stop());
    EXPECT_FALSE(device->isPlaying());
    EXPECT_EQ(streams.closes, 1);
}

// Without a device the timer drives the patch. Acquiring a device while playing starts its stream
// and stops the timer, and releasing it closes the stream and starts the timer again, with no new
// play request in between.
TEST_F(AudioDeviceTest, ADeviceJoiningARunningPatchTakesOverFromTheTimerAndGivesItBack)
{
    ASSERT_TRUE(play());
    Timer* timer = devices().getTimer(instance.get());
    ASSERT_TRUE(timer->isRunning());

    AudioDevice* device = addDevice("AudioDuplex_0");
    EXPECT_TRUE(device->isPlaying());
    EXPECT_FALSE(timer->isRunning());
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)) is acquired"));

    device->release();
    EXPECT_FALSE(device->isPlaying());
    EXPECT_EQ(streams.closes, 1);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)) is released"));
    // removeTrunel hands the module back, and the test deletes it. The release comes first, while
    // the module still belongs to the patch.
    delete root().removeTrunel(device->getUID(), true, true);
    ASSERT_TRUE(stop());
}

TEST_F(AudioDeviceTest, ABlockWhileAnEditHoldsTheGraphPlaysSilenceAndTheNextOneIsNormal)
{
    AudioDevice* device = addDevice("AudioDuplex_0");
    auto* constant = add<ConstantModule>(0.5f);
    link(*constant, 0, *device, 0);
    ASSERT_TRUE(play());

    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    // The graph lock is taken on a thread of its own, so that the callback finds it held by
    // somebody else.
    std::thread editor(
        [&]
        {
            instance->GraphLock();
            held = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            instance->GraphUnlock();
        });
    // The block may run only once the lock is really held, otherwise it could win the lock and
    // play normally.
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    streams.fillOutputs(9.0f);
    EXPECT_EQ(streams.runBlock(), paContinue);
    // Must come before the join, since the editor thread keeps the lock and loops until it sees
    // this flag.
    done = true;
    editor.join();
    // The 9 filled in before is gone: a block that can't get the lock still writes silence instead
    // of leaving old samples in the buffers.
    expectAll(streams.outputs[0], 0.0f);
    expectAll(streams.outputs[3], 0.0f);
    EXPECT_TRUE(
        log.contains("AudioDuplex_0(Card(duplex)) GraphTryLock() FAILED!! BIG graph operation taking place"));

    EXPECT_EQ(streams.runBlock(), paContinue);
    expectAll(streams.outputs[0], 0.5f);
    ASSERT_TRUE(stop());
}

TEST_F(AudioDeviceTest, AModuleThatThrowsCrashesTheStreamOnceAndEveryLaterCallbackAborts)
{
    struct Case
    {
        bool unknown;
        std::vector<std::string> lines;
    };
    // A std::exception is logged in one line with its text. Anything else, here a thrown int,
    // gives two lines, neither with a text from the exception.
    const Case cases[] = {
        {false, {"AudioDuplex_0(Card(duplex)) std::exception(boom) in audio thread setting crashed flag"}},
        {true,
         {"AudioDuplex_0(Card(duplex)) std::exception in audio thread setting crashed flag",
          "AudioDuplex_0(Card(duplex)) Unknown exception in audio thread!!!"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.unknown);
        // Both rows use the same device name, so lines and messages left by the first would spoil
        // the counts of the second.
        log.clear();
        services.crashMessages.clear();
        AudioDevice* device = addDevice("AudioDuplex_0");
        auto* failing = add<ThrowingModule>(row.unknown);
        link(*failing, 0, *device, 0);
        ASSERT_TRUE(play());

        EXPECT_EQ(streams.runBlock(), paAbort);
        EXPECT_TRUE(device->hasCrashed());
        // The first block sets the crashed flag, and the next two abort because of it. The counts
        // below show that they add no further log lines.
        EXPECT_EQ(streams.runBlock(), paAbort);
        EXPECT_EQ(streams.runBlock(), paAbort);
        // The module's exception is allocated when thrown: the crash path
        // is not held to the real-time rules.
        guard.takeCounts();
        for (const std::string& line : row.lines)
            EXPECT_EQ(log.count(line), 1u) << line;

        // The graph lock was given back.
        bool locked = false;
        // Tried from another thread, because a lock still held by this one might let its owner in
        // again and hide the problem.
        std::thread other(
            [&]
            {
                locked = instance->GraphTryLock();
                if (locked)
                    instance->GraphUnlock();
            });
        other.join();
        EXPECT_TRUE(locked);

        // On GUI idle the user is told once and processing stops.
        instance->OnIdle(100.0);
        EXPECT_EQ(services.crashMessages.size(), 1u);
        EXPECT_FALSE(devices().isPlaying(instance.get(), true));
        EXPECT_FALSE(device->isPlaying());

        // The factory allows one audio device at a time, so device and failing module must leave
        // the patch before the next row adds its own.
        device->release();
        delete root().removeTrunel(device->getUID(), true, true);
        delete root().removeTrunel(failing->getUID(), true, true);
    }
}

TEST_F(AudioDeviceTest, AFailedFormatCheckOpenOrStartLeavesTheDeviceStoppedAndTellsTheUser)
{
    struct Case
    {
        const char* what;
        int formatResult;
        int openResult;
        int startResult;
        const char* shown;
        int opens;
        int closes;
    };
    // The last two numbers are the expected opens and closes. A failed format check stops before
    // any open (0, 0), a failed open counts as an attempt but leaves nothing to close (1, 0), and
    // a failed start leaves an open stream that must be closed (1, 1).
    const Case cases[] = {
        {"format", paSampleFormatNotSupported, paNoError, paNoError,
         "Card(duplex)\nPortaudio error (Pa_IsFormatSupported : -9994): fake error -9994", 0, 0},
        {"open", paNoError, paDeviceUnavailable, paNoError, "Portaudio error (Pa_OpenStream : -9985)", 1, 0},
        {"start", paNoError, paNoError, paInternalError, "Portaudio error (Pa_StartStream : -9986)", 1, 1},
    };
    AudioDevice* device = addDevice("AudioDuplex_0");
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        services.errors.clear();
        // One device serves all rows, so the records of the previous row are cleared to make the
        // counts start from zero.
        streams.opens.clear();
        streams.closes = 0;
        streams.formatResults = {row.formatResult};
        streams.openResults = {row.openResult};
        streams.startResult = row.startResult;
        EXPECT_FALSE(play());
        EXPECT_FALSE(device->isPlaying());
        EXPECT_FALSE(devices().isPlaying(instance.get(), true));
        EXPECT_TRUE(errorShown(row.shown));
        EXPECT_EQ(int(streams.opens.size()), row.opens);
        EXPECT_EQ(streams.closes, row.closes);
        // The play request failed, but the instance is stopped all the same so that the next row
        // begins from a stopped one.
        instance->stop();
    }
    EXPECT_TRUE(log.contains("Pa_IsFormatSupported: Error number: -9994 message: fake error -9994"));
}

TEST_F(AudioDeviceTest, ARefusedRateIsFollowedByTheDevicesOwnOrNamedWithTheRatesTried)
{
    // Each row sets either status, when the device's own rate is taken over, or shown, when play
    // ends in an error. The null one selects the branch in the loop below.
    struct Case
    {
        const char* what;
        double ownRate;
        std::deque<int> formatResults;
        const char* status;
        const char* shown;
    };
    // In the second row the device's own rate equals the refused 44100 Hz, so it isn't asked again
    // and one format result is enough. The third row is refused at both 44100 and 96000 Hz, and
    // the message names them in the order tried.
    const Case cases[] = {
        {"own rate taken",
         48000.0,
         {paInvalidSampleRate, paNoError},
         "Card(duplex) runs at 48000 Hz, not 44100 Hz: processing follows the device's rate",
         nullptr},
        {"own rate the same",
         44100.0,
         {paInvalidSampleRate},
         nullptr,
         "Card(duplex)\nThe device takes none of the sample rates tried: 44100 Hz.\n"
         "Choose another sample rate in Preferences > DSP."},
        {"own rate refused too",
         96000.0,
         {paInvalidSampleRate, paInvalidSampleRate},
         nullptr,
         "The device takes none of the sample rates tried: 44100 Hz, 96000 Hz."},
    };
    // The fake document reopens nothing: the modules take the new settings in place.
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        // A new patch for each row: the first one leaves its instance at 48000 Hz, and every row
        // must start from 44100 Hz without a device.
        ASSERT_TRUE(makePatch(44100));
        AudioDevice* device = addDevice("AudioDuplex_0");
        ASSERT_NE(device, nullptr);
        FakeMainWindow window(*instance);
        instance->setMainWindow(&window);
        services.errors.clear();
        streams.devices[0].defaultSampleRate = row.ownRate;
        streams.formatResults = row.formatResults;
        // Play reports failure even when the device's own rate is accepted, because the change of
        // rate is only queued here and carried out on the next idle call.
        EXPECT_FALSE(play());
        EXPECT_FALSE(errorShown("Portaudio error"));
        if (row.status)
        {
            ASSERT_EQ(window.statusTexts.size(), 1u);
            EXPECT_EQ(window.statusTexts[0], row.status);
            EXPECT_TRUE(services.errors.empty());
            // The queued change runs the instance at the device's rate and plays.
            instance->OnIdle(0.0);
            EXPECT_EQ(instance->getDSPInfo()->sampleRateInt, 48000u);
            EXPECT_TRUE(device->isPlaying());
            ASSERT_FALSE(streams.opens.empty());
            EXPECT_EQ(streams.opens.back().sampleRate, 48000.0);
        }
        else
        {
            EXPECT_TRUE(window.statusTexts.empty());
            EXPECT_TRUE(errorShown(row.shown));
            // Runs the idle step here too, to show that a refusal has queued no change: the rate
            // stays at 44100 Hz and nothing starts.
            instance->OnIdle(0.0);
            EXPECT_FALSE(device->isPlaying());
            EXPECT_EQ(instance->getDSPInfo()->sampleRateInt, 44100u);
        }
        instance->stop();
        // The window is local to this pass of the loop, so the instance must let go of it before
        // it is destroyed.
        instance->setMainWindow(nullptr);
    }
    // The preference is written through a static call rather than held by the fixture, so the test
    // puts the default back itself.
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, SettingsDefaults::DSP_useOldResetDSP);
}

TEST_F(AudioDeviceTest, AFirstCallbackThatNeverComesClosesTheStreamAfterTenSeconds)
{
    AudioDevice* device = addDevice("AudioDuplex_0");
    // The stream opens and starts, but the fake holds back the first callback that play waits for.
    // The failure therefore comes after the start, and the open stream has to be closed.
    streams.callOnStart = false;
    EXPECT_FALSE(play());
    EXPECT_FALSE(device->isPlaying());
    EXPECT_EQ(streams.closes, 1);
    EXPECT_TRUE(errorShown("Driver timed out on play!"));
    EXPECT_TRUE(log.contains("playReq TIMEOUT!!"));
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)), has refused to start Playing"));
}

TEST_F(AudioDeviceTest, TheReportTellsWhetherTheDriverMatchesTheBlockSize)
{
    // Latencies are given in seconds: 256 / 44100 is 5.80499 ms, exactly one block, and 512 /
    // 44100 is 11.61 ms, two blocks. One direction that differs from the block size is enough to
    // lose the perfect verdict.
    streams.info.inputLatency = 256.0 / 44100.0;
    streams.info.outputLatency = 512.0 / 44100.0;
    AudioDevice* duplex = addDevice("AudioDuplex_0");
    ASSERT_TRUE(play());
    EXPECT_EQ(duplex->getParameter(AudioDevice::kLatencyDetails)->getTextValue(),
              "Trunel runs with: 256 samples (5.80499 ms) sized blocks\n\n"
              "this driver runs with: \n"
              "input: 256 samples (5.80499 ms) -> match\n"
              "output:512 samples (11.61 ms) -> compensating\n\n"
              "Setting might be improvable\n");
    ASSERT_TRUE(stop());
    // The duplex device has to go before the output-only one can be created, as the factory
    // accepts one at a time.
    duplex->release();
    delete root().removeTrunel(duplex->getUID(), true, true);

    // An output-only device has no input line; matching latency is perfect.
    streams.info.outputLatency = 256.0 / 44100.0;
    AudioDevice* speakers = addDevice("AudioOutput_0");
    ASSERT_TRUE(play());
    // The record still holds the duplex stream opened earlier, so the newest entry is the one to
    // look at.
    EXPECT_FALSE(streams.opens.back().hasInput);
    EXPECT_EQ(speakers->getParameter(AudioDevice::kLatencyDetails)->getTextValue(),
              "Trunel runs with: 256 samples (5.80499 ms) sized blocks\n\n"
              "this driver runs with: \n"
              "output:256 samples (5.80499 ms) -> match\n\n"
              "PERFECT SETTINGS!\n");
    ASSERT_TRUE(stop());
}

TEST_F(AudioDeviceTest, TheStopReportGivesTheTotalsOfThePlay)
{
    AudioDevice* device = addDevice("AudioDuplex_0");
    struct Case
    {
        double seconds;
        const char* line;
    };
    // 3725 seconds are 1 x 3600 + 2 x 60 + 5, shown as 1h2m5s, while 60 seconds roll over to a
    // full minute. The 256 samples are the single block run in each play.
    const Case cases[] = {
        {3725.0, "AudioDuplex_0(Card(duplex))256 Samples, 3725 sec. (1h2m5s)"},
        {60.0, "AudioDuplex_0(Card(duplex))256 Samples, 60 sec. (0h1m0s)"},
    };
    for (const Case& row : cases)
    {
        streams.secondsPerBlock = row.seconds;
        ASSERT_TRUE(play());
        streams.runBlock();
        ASSERT_TRUE(stop());
        EXPECT_TRUE(log.contains(row.line)) << log.text();
        // The total is reset on stop, which is why the second row reports 256 samples again and
        // not 512.
        EXPECT_EQ(device->getSamplesProcessed(), 0u);
    }
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)) has Stopped!"));
}

TEST_F(AudioDeviceTest, PlayWhilePlayingAndStopWhileStoppedAreReported)
{
    AudioDevice* device = addDevice("AudioDuplex_0");
    ASSERT_TRUE(play());
    // Called directly on the module, past the manager. A second onPlay succeeds without opening
    // another stream, whereas onStop on a stopped device returns false.
    EXPECT_TRUE(device->onPlay());
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)) is already playing?!"));
    EXPECT_EQ(streams.opens.size(), 1u);
    ASSERT_TRUE(stop());
    EXPECT_FALSE(device->onStop());
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex))::onStop() Logic error"));
}

TEST_F(AudioDeviceTest, LatencyAndDitherFollowTheSettingsAndTheBlockSize)
{
    // Non-ASIO: the device's default latency, scaled to the engine's rate.
    streams.devices[0].defaultSampleRate = 48000.0;
    AudioDevice* card = addDevice("AudioDuplex_0");
    // The defaults are 10 ms for input and 20 ms for output. Scaled by 48000 / 44100 they become
    // about 10.88 and 21.77 ms.
    EXPECT_DOUBLE_EQ(card->getInputParameters().suggestedLatency, 0.010 * 48000.0 / 44100.0);
    EXPECT_DOUBLE_EQ(card->getOutputParameters().suggestedLatency, 0.020 * 48000.0 / 44100.0);
    Prefs::writeInt(SettingsKeys::DSP_ditherAudioOutput, 1);
    ASSERT_TRUE(play());
    // With dithering switched on the flag paDitherOff is left out, so no flags remain.
    EXPECT_EQ(streams.opens.back().flags, PaStreamFlags(0));
    ASSERT_TRUE(stop());
    Prefs::writeInt(SettingsKeys::DSP_ditherAudioOutput, 0);
    card->release();
    delete root().removeTrunel(card->getUID(), true, true);

    // ASIO: one block's duration with "DSP.bypassControlPanel" set, or with
    // blocks above 512 frames whatever it says.
    AudioDevice* multi = addDevice("AudioDuplex_1");
    // Neither condition holds yet, with the preference unset and blocks of 256 frames, so the
    // output keeps the device's 20 ms.
    EXPECT_DOUBLE_EQ(multi->getOutputParameters().suggestedLatency, 0.020);
    Prefs::writeInt(SettingsKeys::DSP_bypassControlPanel, 1);
    // The parameters were worked out earlier, so they are computed again by hand to take in the
    // changed preference. The result is 256 / 44100, about 5.8 ms.
    multi->setIOParams();
    EXPECT_DOUBLE_EQ(multi->getOutputParameters().suggestedLatency, 256.0 / 44100.0);
    Prefs::writeInt(SettingsKeys::DSP_bypassControlPanel, 0);
    // With the old reset switched off the module takes the new settings in place, so the pointer
    // stays usable after the reset below.
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    // The bypass preference is off again, so the latency of 1024 / 44100, about 23.2 ms, comes
    // from the block size alone, as 1024 is above 512.
    instance->resetStaticDSP(44100, 1024, 0, 0, -1, true);
    EXPECT_DOUBLE_EQ(multi->getInputParameters().suggestedLatency, 1024.0 / 44100.0);
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 1);
}

TEST_F(AudioDeviceTest, AsioNamesChannelsAndOpensOnlyTheLinkedOnesWhenAsked)
{
    Prefs::writeInt(SettingsKeys::DSP_enableConnectedIOOnly, 1);
    streams.unnamedChannel = 2;
    AudioDevice* device = addDevice("AudioDuplex_1");
    ASSERT_TRUE(device->isAsio());
    // The module's outputs carry the hardware's inputs, hence "In" for the output direction and
    // "Out" for the input direction. The numbers in the names start at one, so index 3 is "Out 4".
    EXPECT_EQ(device->getChannelList(ChannelDirectionOutput).at(0).name, "In 1");
    EXPECT_EQ(device->getChannelList(ChannelDirectionInput).at(3).name, "Out 4");
    ASSERT_NE(device->getParameter(AudioDevice::kAsioControlPanel), nullptr);

    //   Constant(0.5) -> device output 0, Constant(-0.25) -> device output 3,
    //   recorded input 1 -> Gain(x2), which nothing pulls.
    auto* first = add<ConstantModule>(0.5f);
    auto* second = add<ConstantModule>(-0.25f);
    auto* gain = add<GainModule>(2.0f);
    link(*first, 0, *device, 0);
    link(*second, 0, *device, 3);
    link(*device, 1, *gain, 0);
    ASSERT_TRUE(play());
    const FakeStreams::Open& open = streams.opens.back();
    EXPECT_EQ(open.output.channelCount, 2);
    // The stream holds the linked channels packed together: buffer 0 is device channel 0 and
    // buffer 1 is device channel 3. Selectors map the positions back to the hardware.
    EXPECT_EQ(open.outputSelectors, (std::vector<int>{0, 3}));
    EXPECT_EQ(open.input.channelCount, 1);
    EXPECT_EQ(open.inputSelectors, (std::vector<int>{1}));
    EXPECT_TRUE(log.contains("Enabling output: 3"));

    // Position 0 of the packed input is recorded channel 1, the one that is linked.
    streams.fillInput(0, 0.125f);
    ASSERT_EQ(streams.runBlock(), paContinue);
    expectAll(streams.outputs[0], 0.5f);
    expectAll(streams.outputs[1], -0.25f);
    float* recorded = nullptr;
    // Nothing pulls the gain, so the test fetches the module's output channel 1 itself to see that
    // the packed input landed on the right channel.
    device->fetchOutput(device->getChannelList(ChannelDirectionOutput).at(1), 0, &recorded, nullptr, nullptr,
                        nullptr);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded[0], 0.125f);

    // A new link while playing reopens the stream with it.
    link(*first, 0, *device, 2);
    EXPECT_TRUE(log.contains("channelConnectionChange audio toggle"));
    // The added channel takes its place in ascending order, between the two already open.
    EXPECT_EQ(streams.opens.back().outputSelectors, (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(device->isPlaying());
    ASSERT_TRUE(stop());
    Prefs::writeInt(SettingsKeys::DSP_enableConnectedIOOnly, 0);
}

TEST_F(AudioDeviceTest, TheAsioChannelCountRefreshNeverAddressesMoreChannelsThanTheModuleHas)
{
    AudioDevice* device = addDevice("AudioDuplex_1");
    auto* constant = add<ConstantModule>(0.5f);
    // Input 1 is the last channel that remains once the driver reports two outputs, so the link
    // stays playable after the refresh.
    link(*constant, 0, *device, 1);

    // The driver now reports 8 inputs and 2 outputs: 4 / 2 are used.
    streams.devices[1].maxInputChannels = 8;
    streams.devices[1].maxOutputChannels = 2;
    // The first open is refused for its channel count, which triggers the refresh, and the second
    // succeeds. The counts used are the smaller of driver and module: 4 of 8 and 4 for input, 2 of
    // 2 and 4 for output.
    streams.openResults = {paInvalidChannelCount, paNoError};
    ASSERT_TRUE(play());
    ASSERT_EQ(streams.opens.size(), 2u);
    EXPECT_EQ(streams.opens[1].input.channelCount, 4);
    EXPECT_EQ(streams.opens[1].output.channelCount, 2);
    EXPECT_EQ(device->getDeviceOutputCount(), 2);
    EXPECT_TRUE(log.contains("old i / o: 4 / 4"));
    EXPECT_TRUE(log.contains("new i / o: 4 / 2"));
    ASSERT_EQ(streams.runBlock(), paContinue);
    expectAll(streams.outputs[1], 0.5f);
    ASSERT_TRUE(stop());

    // A driver that refuses again is not asked without end.
    streams.opens.clear();
    // Both attempts are refused. The expected two opens show that one play retries once and then
    // reports the error.
    streams.openResults = {paInvalidChannelCount, paInvalidChannelCount};
    EXPECT_FALSE(play());
    EXPECT_EQ(streams.opens.size(), 2u);
    EXPECT_TRUE(errorShown("Portaudio error (Pa_OpenStream : -9998)"));
    instance->stop();
}

TEST_F(AudioDeviceTest, TheAsioControlPanelOpensOnlyWhileStopped)
{
    AudioDevice* device = addDevice("AudioDuplex_1");
    Parameter* panel = device->getParameter(AudioDevice::kAsioControlPanel);
    // Firing the parameter acts like pressing a button: the fake records the index of the device
    // whose panel was opened, here 1.
    device->fireParameterUpdate(panel, true);
    EXPECT_EQ(streams.controlPanels, (std::vector<int>{1}));
    ASSERT_TRUE(play());
    device->fireParameterUpdate(panel, true);
    EXPECT_TRUE(errorShown("ASIO Control Panel is unavailable, please stop processing"));
    // Still the one entry from before play, so the refused request never reached the driver.
    EXPECT_EQ(streams.controlPanels.size(), 1u);
    ASSERT_TRUE(stop());
}

// The workers get the block timing (a log line and their scratch) from
// onPlay: the first callback does not allocate for it.
TEST_F(AudioDeviceTest, TheWorkersGetTheBlockTimingBeforeTheFirstCallback)
{
    // The pool is a singleton that outlives the test, so its worker count must be set before play
    // and the pool destroyed at the end.
    auto& pool = Singleton<DSPWorkerThreadPool>::instance();
    ASSERT_TRUE(pool.setNumWorkers(1));
    addDevice("AudioDuplex_0");
    ASSERT_TRUE(play());
    EXPECT_TRUE(log.contains("0 DSPWorkerThread"));
    EXPECT_TRUE(log.contains("AudioDuplex_0(Card(duplex)) in its first callback"));
    // Taken right after play, which has already run the first callback, so the counts cover that
    // callback and no later block.
    const RealtimeCounts counts = guard.takeCounts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.releases, 0u);
    ASSERT_TRUE(stop());
    // The threads' first lines go to this test's log, not to a later one's
    // after the capture ended: on a busy machine a thread may start late.
    EXPECT_TRUE(
        waitUntil([&] { return log.contains("0 DSPWorkerThread in") && log.contains("1 WorkerThread in"); }));
    // Destroyed after both threads have logged their first lines, so that later tests don't
    // inherit the worker.
    Singleton<DSPWorkerThreadPool>::destroy();
}

TEST_F(AudioDeviceTest, TheFactoryRefusesASecondAudioDevice)
{
    AudioDevice* device = addDevice("AudioDuplex_0");
    EXPECT_EQ(device->getName(), "Card(duplex)");
    EXPECT_EQ(device->getCustomData("DeviceName"), "Card(duplex)");
    // Caught by hand rather than with a throw assertion, because the message is compared too.
    // Reaching the line after the call means that nothing was thrown.
    try
    {
        factory->createTrunel(instance.get(), "AudioOutput_0");
        ADD_FAILURE() << "a second device was made";
    }
    catch (const InstantiationException& refusal)
    {
        EXPECT_STREQ(refusal.what(), "Only one audio device on the patchbay at the same time");
    }
}

} // namespace
} // namespace zentor::test
