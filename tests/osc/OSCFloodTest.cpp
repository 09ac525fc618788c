// A flood of parameter messages into a running patch leaves the timer's
// cycles alone: the receiving thread sets the parameters, and the real-time
// guard sees no allocation or blocking lock inside any cycle meanwhile.

#include "OSCPatchFixture.h"

#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/ClockListener.h"
#include "support/RealtimeGuard.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace
{

using namespace zentor;
using namespace zentor::test;

// Pulls the modules once per block, as a device pulls its inputs.
class Puller : public ClockListener
{
public:
    explicit Puller(std::vector<Trunel*> modules) : modules(std::move(modules)) {}
    void tick(uint64_t samplePosition, bool beforeBlock) override
    {
        if (!beforeBlock)
            return;
        for (Trunel* module : modules)
        {
            float* samples = nullptr;
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], CycleStamp(samplePosition),
                                &samples, nullptr, nullptr, nullptr);
        }
        blocks.fetch_add(1, std::memory_order_release);
    }
    std::atomic<uint64_t> blocks{0};

private:
    std::vector<Trunel*> modules;
};

class ThroughKnob : public KnobModule
{
public:
    ThroughKnob() { addAudioOutputs(1); }
};

using OSCFlood = OSCPatchTest;

TEST_F(OSCFlood, AFloodOfParameterMessagesNeverReachesTheTimerCycle)
{
    auto instance = std::make_unique<TrunelInstance>();
    instance->init(48000, 64, "", false);
    TrunelGroup* synth = add<TrunelGroup>(*top, "Synth");
    std::vector<Trunel*> knobs;
    std::vector<std::string> packets;
    for (int i = 0; i < 16; ++i)
    {
        knobs.push_back(add<ThroughKnob>(*synth, "Knob " + std::to_string(i)));
        for (const char* value : {"0.25", "0.75"})
            packets.push_back(lioMessage("/Synth/Knob_" + std::to_string(i) + "/Level", "f", {value}));
    }

    Puller puller(knobs);
    instance->addPreClockListener(&puller);
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    devices.setOffline(instance.get(), true);
    instance->setOffline(true);
    ASSERT_TRUE(devices.requestPlayStop(instance.get(), true));
    ASSERT_TRUE(waitUntil([&] { return puller.blocks.load() > 10; }, std::chrono::seconds(20)));

    RealtimeGuard guard;
    const uint64_t before = puller.blocks.load();
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(server().getBoundPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end || puller.blocks.load() < before + 100)
    {
        const std::string& packet = packets[sent++ % packets.size()];
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (sent % 64 == 0)
            std::this_thread::yield();
    }
    close(fd);
    const RealtimeCounts counts = guard.takeCounts();
    EXPECT_TRUE(counts.clean()) << guard.describe();
    EXPECT_GT(puller.blocks.load(), before + 100);

    ASSERT_TRUE(devices.requestPlayStop(instance.get(), false));
    instance->removePreClockListener(&puller);
    // The messages were taken: the last value stands (read under the
    // server lock, which the receiving thread holds while it handles one).
    ScopedLock hold(server().getLock());
    double level = 0.0;
    knobs[0]->getParameter(KnobModule::Level)->getValue(level);
    EXPECT_TRUE(level == 0.25 || level == 0.75) << level;
}

} // namespace
