// The device list against the real PortAudio library, with a JACK server on
// its dummy driver that the test starts and stops itself (no sound card).

#include "DummyJackServer.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <sched.h>

#include <atomic>
#include <string>

namespace zentor
{
namespace
{

// Runs the device manager, and then a PortAudio stream, against a JACK server that the fixture
// starts anew for each test. The server's constructor puts its name into the environment, so it
// has to come before init(), where PortAudio looks for devices. One test compares the listed
// device and the log with that server; the other opens a stream on the device, whose callback
// shares a state object with the test thread.
class JackDevices : public ::testing::Test
{
protected:
    test::TempSettings settings;
    test::DummyJackServer jack;
};

TEST_F(JackDevices, InitListsTheJackDeviceAndLogsTheLibrary)
{
    ASSERT_TRUE(jack.running) << "jackd did not start";
    test::LogCapture log;
    DeviceManager manager;
    manager.init();

    bool versionLine = false;
    for (const std::string& message : log.messages())
        versionLine = versionLine || message.rfind("Using PortAudio V19", 0) == 0;
    EXPECT_TRUE(versionLine);
    EXPECT_TRUE(log.contains("Passed Pa_Initialize()"));
    const AudioDeviceInfo* jackDevice = nullptr;
    for (int i = 0; i < manager.getNumAudioDevices(); ++i)
        if (manager.getAudioDeviceInfo(i)->apiName == "JACK Audio Connection Kit")
            jackDevice = manager.getAudioDeviceInfo(i);
    ASSERT_NE(jackDevice, nullptr);
    EXPECT_EQ(jackDevice->displayName, "system(duplex)");
    EXPECT_EQ(jackDevice->kind, DeviceKindDuplex);
    // The server is started without channel counts, so these two are the dummy driver's defaults.
    EXPECT_EQ(jackDevice->maxInputs, 2);
    EXPECT_EQ(jackDevice->maxOutputs, 2);
    // The rate that DummyJackServer takes when it is given none.
    EXPECT_EQ(jackDevice->defaultSampleRate, 44100.0);
    EXPECT_TRUE(jackDevice->listed && jackDevice->available && jackDevice->valid);
    EXPECT_TRUE(log.contains("API = JACK Audio Connection Kit"));
    EXPECT_TRUE(log.contains("Name = system(duplex) Max Inputs = 2, Max Outputs = 2"));
    manager.close();
    EXPECT_TRUE(log.contains("Passed Pa_Terminate()"));
}

// Written on the stream's thread and read on the test's, hence the atomics; the pool is set before
// the stream opens and not changed after.
struct CallbackState
{
    DSPWorkerThreadPool* pool = nullptr;
    std::atomic<bool> matched{false};
    std::atomic<int> policy{-1};
    std::atomic<int> priority{-1};
};

int firstCallbackMatchesPriority(const void*, void* output, unsigned long frames,
                                 const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* data)
{
    auto* state = static_cast<CallbackState*>(data);
    // Both channels are interleaved in one buffer: 256 frames are 512 floats.
    std::fill_n(static_cast<float*>(output), frames * 2, 0.0f);
    // exchange() returns the old value, so only the first callback gets past this.
    if (!state->matched.exchange(true))
    {
        sched_param parameter{};
        int policy = 0;
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        state->policy = policy;
        state->priority = parameter.sched_priority;
        // Has to be called on this thread, as the workers take over the scheduling of the caller.
        state->pool->matchCallerPriority();
    }
    return paContinue;
}

// The device's first callback hands its thread's scheduling to the workers.
TEST_F(JackDevices, WorkersTakeTheSchedulingOfTheDeviceCallback)
{
    ASSERT_TRUE(jack.running) << "jackd did not start";
    DeviceManager manager;
    manager.init();
    int jackIndex = -1;
    for (int i = 0; i < manager.getNumAudioDevices(); ++i)
        if (manager.getAudioDeviceInfo(i)->apiName == "JACK Audio Connection Kit")
            jackIndex = i;
    ASSERT_GE(jackIndex, 0);
    const AudioDeviceInfo& device = *manager.getAudioDeviceInfo(jackIndex);

    DSPWorkerThreadPool pool;
    ASSERT_TRUE(pool.setNumWorkers(1));
    CallbackState state;
    state.pool = &pool;
    PaStreamParameters outputs{};
    outputs.device = device.outputDevice;
    // Must agree with the two samples per frame that the callback clears.
    outputs.channelCount = 2;
    outputs.sampleFormat = paFloat32;
    outputs.suggestedLatency = device.defaultLowOutputLatency;
    PaStream* stream = nullptr;
    ASSERT_EQ(Pa_OpenStream(&stream, nullptr, &outputs, 44100.0, 256, paNoFlag, &firstCallbackMatchesPriority,
                            &state),
              paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    ASSERT_TRUE(test::waitUntil([&] { return state.matched.load(); }));
    DSPWorkerThread* worker = pool.getWorker(0);
    // The worker applies the request on its own time; its scheduling is compared only once that is
    // done.
    ASSERT_TRUE(test::waitUntil([&] { return !worker->isPriorityRequestPending(); }));
    Pa_StopStream(stream);
    Pa_CloseStream(stream);

    // The sched_ calls below take a kernel thread id, not a pthread_t.
    const pid_t thread = pid_t(worker->getThreadId());
    EXPECT_EQ(sched_getscheduler(thread), state.policy.load());
    sched_param parameter{};
    ASSERT_EQ(sched_getparam(thread, &parameter), 0);
    EXPECT_EQ(parameter.sched_priority, state.priority.load());
    manager.close();
}

} // namespace
} // namespace zentor
