// The OSC client's two costs, each against a plain reference in the same run.
//
// OSCSendParameterCall: sendParameter of "Cut off" (Filter 1 in Voice, one
// target) called inside a real-time section, in batches that fit the queue
// (the sending thread drains it between batches, outside the timing),
// against copying the same fixed record into a plain ring of records; both
// timed in the calling thread's processor time.
// Counters "ns_per_call", "ring_ns_per_call" and "ratio_to_ring" (ours over
// the ring's; the target is at most 2).
//
// OSCSendDatagramRate: datagrams a second that the sending thread writes to
// a loopback receiver while a producer keeps the queue from running dry or
// overflowing, against a plain lo_send_message loop to the same receiver.
// Counters "datagrams_per_second", "liblo_datagrams_per_second",
// "ratio_to_liblo" (ours over liblo's; the target is at least 0.9) and
// "dropped" (must be 0).

#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/RealtimeSection.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "osc/OSCClient.h"
#include "osc/OSCClientQueue.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace zentor;
using Clock = std::chrono::steady_clock;

// The calling thread's processor time in nanoseconds: on a loaded machine
// the calls are not charged for the time the thread waits to run.
double threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

class BenchModule : public Trunel
{
public:
    BenchModule()
    {
        setTypeId("com.zentor.bench.OSCSend");
        cutOff = &adoptParameter(std::make_unique<Parameter>(this, 1, "Cut off", 440.0, GuiType::Slider, true,
                                                             "", uint16_t(2), 0.0, 20000.0, 0.01,
                                                             DisplayCurve::Linear, ""));
    }
    void process() override {}
    void parameterUpdate(int32_t, Parameter*) override {}
    Parameter* cutOff;
};

// Settings in a temporary folder, a loopback receiver that drains on its own
// thread, the patch Voice/Filter 1 and a running client sending to it.
class SendRig
{
public:
    SendRig() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        char folderTemplate[] = "/tmp/trunel-osc-send-bench-XXXXXX";
        folder = mkdtemp(folderTemplate);
        Prefs::open({folder, folder});
        Prefs::writeInt(SettingsKeys::OSC_client, 1);

        receiver = socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = 8 << 20;
        setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
        drain = std::thread(
            [this]
            {
                char bytes[2048];
                pollfd watched{receiver, POLLIN, 0};
                while (!stop.load(std::memory_order_acquire))
                    if (poll(&watched, 1, 20) > 0)
                        while (recv(receiver, bytes, sizeof bytes, MSG_DONTWAIT) > 0)
                            received.fetch_add(1, std::memory_order_relaxed);
            });

        root = std::make_unique<TrunelGroup>();
        root->init(&context, &dsp);
        auto* voice = new TrunelGroup();
        voice->applyName("Voice");
        voice->init(&context, &dsp);
        root->addTrunel(voice);
        module = new BenchModule();
        module->applyName("Filter 1");
        module->init(&context, &dsp);
        voice->addTrunel(module);

        client = std::make_unique<OSCClient>();
        int32_t id = 0;
        client->addTarget("Bench", "127.0.0.1", int64_t(port), id, nullptr);
        client->addModuleTarget(module->getUID(), id);
    }

    ~SendRig()
    {
        client.reset();
        root.reset();
        stop.store(true, std::memory_order_release);
        drain.join();
        close(receiver);
        Prefs::close();
        std::remove((folder + "/ZentorTrunel.conf").c_str());
        rmdir(folder.c_str());
    }

    // Waits until every queued datagram is sent or dropped.
    void waitForDrain()
    {
        for (;;)
        {
            const OSCClientCounts counts = client->counts();
            if (counts.sent + counts.dropped == counts.queued)
                return;
            std::this_thread::yield();
        }
    }

    std::string folder;
    DSPInfo dsp;
    test::NullContext context;
    int receiver = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> received{0};
    std::thread drain;
    std::unique_ptr<TrunelGroup> root;
    BenchModule* module = nullptr;
    std::unique_ptr<OSCClient> client;
};

constexpr int kBatch = 1024;

void OSCSendParameterCall(benchmark::State& state)
{
    SendRig rig;
    // The reference: a plain ring of the same fixed records.
    std::vector<OSCSendRecord> ring(kBatch);
    OSCSendRecord record;
    record.clear();
    record.addPiece("Voice");
    record.addPiece("Filter 1");
    record.addPiece("Cut off");
    record.addFloat(440.0f);

    double oursNs = 0;
    double ringNs = 0;
    uint64_t calls = 0;
    for (auto _ : state)
    {
        rig.waitForDrain();
        {
            RealtimeSection section;
            const double begin = threadNanoseconds();
            for (int i = 0; i < kBatch; ++i)
                rig.client->sendParameter(rig.module->cutOff);
            oursNs += threadNanoseconds() - begin;
        }
        {
            RealtimeSection section;
            const double begin = threadNanoseconds();
            for (int i = 0; i < kBatch; ++i)
            {
                ring[size_t(i)] = record;
                benchmark::DoNotOptimize(ring[size_t(i)].bytes);
            }
            benchmark::ClobberMemory();
            ringNs += threadNanoseconds() - begin;
        }
        calls += kBatch;
    }
    rig.waitForDrain();
    state.counters["ns_per_call"] = oursNs / double(calls);
    state.counters["ring_ns_per_call"] = ringNs / double(calls);
    state.counters["ratio_to_ring"] = oursNs / ringNs;
    state.counters["dropped"] = double(rig.client->counts().dropped);
}

constexpr uint64_t kDatagrams = 50000;

void OSCSendDatagramRate(benchmark::State& state)
{
    SendRig rig;
    const size_t window = OSCClient::kQueueRecords / 2;
    double oursSeconds = 0;
    double libloSeconds = 0;
    uint64_t oursSent = 0;
    uint64_t libloSent = 0;
    lo_address address = lo_address_new("127.0.0.1", std::to_string(rig.port).c_str());
    for (auto _ : state)
    {
        rig.waitForDrain();
        const uint64_t sentBefore = rig.client->counts().sent;
        const auto begin = Clock::now();
        uint64_t pushed = 0;
        while (pushed < kDatagrams)
        {
            const uint64_t inFlight = pushed - (rig.client->counts().sent - sentBefore);
            if (inFlight >= window)
            {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            for (uint64_t i = inFlight; i < window && pushed < kDatagrams; ++i, ++pushed)
                rig.client->sendParameter(rig.module->cutOff);
        }
        while (rig.client->counts().sent - sentBefore < kDatagrams)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        oursSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        oursSent += kDatagrams;

        const auto libloBegin = Clock::now();
        for (uint64_t i = 0; i < kDatagrams; ++i)
        {
            lo_message message = lo_message_new();
            lo_message_add_float(message, 440.0f);
            lo_send_message(address, "/Voice/Filter_1/Cut_off", message);
            lo_message_free(message);
        }
        libloSeconds += std::chrono::duration<double>(Clock::now() - libloBegin).count();
        libloSent += kDatagrams;
    }
    lo_address_free(address);
    const double oursRate = double(oursSent) / oursSeconds;
    const double libloRate = double(libloSent) / libloSeconds;
    state.counters["datagrams_per_second"] = oursRate;
    state.counters["liblo_datagrams_per_second"] = libloRate;
    state.counters["ratio_to_liblo"] = oursRate / libloRate;
    state.counters["dropped"] = double(rig.client->counts().dropped);
}

BENCHMARK(OSCSendParameterCall)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(OSCSendDatagramRate)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
