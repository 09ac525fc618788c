// Block times of a running patch while a sender floods its parameter
// addresses. The patch: an instance on the offline timer at 48 kHz in blocks
// of 64, whose pre-block listener pulls 64 sine oscillators (as a device
// pulls its inputs) and times each block; the oscillators sit in a group and
// with a few free addresses the server holds 1000 parameter and module
// addresses. The same run measures 20000 blocks without a sender, then
// 20000 blocks while a thread sends float messages to the oscillators'
// number parameters as fast as it can. Counters: "p999_us" and "worst_us"
// (quiet), "flood_p999_us" and "flood_worst_us", "ratio_p999" and
// "ratio_worst" (flood over quiet; the target is at most 1.1), "addresses"
// and "messages_sent".

#include "BenchModules.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/ClockListener.h"
#include "foundation/LookupTables.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "foundation/StartupOptions.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "model/services/OSCCallback.h"
#include "osc/OSCParameterSink.h"
#include "osc/OSCServer.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace zentor;
using Clock = std::chrono::steady_clock;

// Three threads meet here. The benchmark thread builds the patch, starts playback and then mostly
// sleeps in BlockTimer::measure; the timer thread runs BlockTimer::tick, which fills the times and
// raises count; the sender thread pushes ready-made packets at the server's loopback port. Setting
// count back to zero begins a set and count reaching the full size ends it, so quiet and flooded
// sets come from the same playing instance. Setup goes from settings to server to patch to
// listener, and teardown unhooks the listener and the free addresses before the objects behind
// them go.
constexpr int kSampleRate = 48000;
constexpr int kBlockSize = 64;
constexpr int kOscillators = 64;
constexpr int kAddresses = 1000;
// One set is 20000 * 64 = 1280000 frames, about 26.7 seconds of audio at 48 kHz.
constexpr size_t kBlocks = 20000;

class NullBuffer : public std::streambuf
{
protected:
    // The buffer has no put area, so written characters arrive here. Returning the character
    // instead of end-of-file reports success and keeps the stream usable.
    int overflow(int c) override { return c; }
};

// Pulls every oscillator once per block and keeps the block's duration in
// room reserved beforehand. Timer thread.
class BlockTimer : public ClockListener
{
public:
    // Sizing the vector here lets tick write into existing slots without allocating, and makes
    // times.size() the mark of a complete set.
    explicit BlockTimer(std::vector<Trunel*> modules) : modules(std::move(modules)) { times.resize(kBlocks); }

    void tick(uint64_t samplePosition, bool beforeBlock) override
    {
        // The listener is told about both sides of a block; taking one side gives one entry per
        // block.
        if (!beforeBlock)
            return;
        const auto begin = Clock::now();
        for (Trunel* module : modules)
        {
            float* samples = nullptr;
            // Reads the first output channel, so each module handed to the timer needs at least
            // one. Every oscillator in a block gets the same stamp.
            module->fetchOutput(module->getChannelList(ChannelDirectionOutput)[0], CycleStamp(samplePosition),
                                &samples, nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(samples);
        }
        const size_t at = count.load(std::memory_order_relaxed);
        // Once a set is full the oscillators are still pulled, so the load stays the same, but
        // nothing is written until measure resets count.
        if (at < times.size())
        {
            times[at] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
            // Stored after the time itself, with release order, so a reader that sees the new
            // count also sees the entry it covers.
            count.store(at + 1, std::memory_order_release);
        }
    }

    // GUI thread, while the timer runs: waits for a fresh set of blocks.
    std::vector<double> measure()
    {
        count.store(0, std::memory_order_release);
        while (count.load(std::memory_order_acquire) < times.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The copy is taken while the timer keeps ticking; the full count is what keeps tick from
        // writing into the vector meanwhile.
        return times;
    }

private:
    std::vector<Trunel*> modules;
    std::vector<double> times;
    std::atomic<size_t> count{0};
};

// Only takes up an address: the flood is built from oscillator addresses, so no packet is aimed at
// these.
class FreeAddress : public OSCCallback
{
public:
    void oscCallback(const std::string&, const OSCArgumentList&) override {}
};

// Sorts its own copy and picks by rank. With 60000 times and fraction 0.999 the index is 59940,
// which leaves 59 values above it; the min keeps a fraction of 1 inside the vector. The list must
// not be empty.
double percentile(std::vector<double> times, double fraction)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, size_t(fraction * double(times.size())))];
}

std::string floatMessage(const std::string& address, float value)
{
    lo_message message = lo_message_new();
    lo_message_add_float(message, value);
    size_t size = 0;
    void* bytes = lo_message_serialise(message, address.c_str(), nullptr, &size);
    // The length is passed explicitly because an OSC packet contains zero bytes, at which a plain
    // C string copy would stop. liblo allocated the buffer, so it is freed here after the copy.
    std::string packet(static_cast<const char*>(bytes), size);
    std::free(bytes);
    lo_message_free(message);
    return packet;
}

void OSCParameterFloodBlockTimes(benchmark::State& state)
{
    NullBuffer nothing;
    std::streambuf* savedOutput = std::cout.rdbuf(&nothing);
    // mkdtemp writes the final name into this array, so it has to be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/trunel-osc-flood-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    Prefs::open({folder, folder});
    const std::string options = folder + "/options.ini";
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // options are loaded. Port 0 lets the system choose a free port.
    std::ofstream(options) << "OSCServerPort = 0\n";
    loadStartupOptionsFile(options);
    buildStartupTables();

    OSCParameterSink sink;
    setOscParameterSink(&sink);
    OSCServer& server = Singleton<OSCServer>::instance();
    server.start();
    // A bound port of 0 means the server is not listening yet; the sender later needs the real
    // number.
    while (server.getBoundPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    auto instance = std::make_unique<TrunelInstance>();
    instance->init(kSampleRate, kBlockSize, "", false);
    DSPInfo* dsp = instance->getDSPInfo();
    auto top = std::make_unique<TrunelGroup>();
    top->init(instance.get(), dsp);
    auto* synth = new TrunelGroup();
    synth->applyName("Synth");
    synth->init(instance.get(), dsp);
    top->addTrunel(synth);
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> descriptions;
    factory.getDescriptions(descriptions);
    auto* controls = new bench::ControlSource();
    controls->init(instance.get(), dsp);
    synth->addTrunel(controls);
    std::vector<Trunel*> oscillators;
    std::vector<std::string> addresses;
    for (int i = 0; i < kOscillators; ++i)
    {
        // release gives up the pointer; the oscillator is then handed to the group, and the list
        // below keeps plain pointers that are valid only while the patch lives.
        Trunel* osc = bench::makeSine(factory, instance.get(), dsp, *controls).release();
        osc->applyName("Osc " + std::to_string(i));
        synth->addTrunel(osc);
        ParameterPool::instance().addTrunelParameters(osc);
        oscillators.push_back(osc);
        ParameterList parameters;
        osc->collectExposedParameters(parameters);
        for (Parameter* parameter : parameters)
        {
            std::string address;
            server.getAddress(osc->getUID(), sanitizeOSCName(parameter->getName()), address);
            // Parameters with a negative id, of another kind or without an address are left out of
            // the flood.
            if (parameter->getId() >= 0 && parameter->getKind() == ParameterKind::Number && !address.empty())
                addresses.push_back(address);
        }
    }
    size_t registered = 0;
    {
        // Walks the server's tree with a vector as the stack: each module taken off adds its
        // method count and pushes its children, until none is left.
        std::vector<std::string> pending{"/"};
        while (!pending.empty())
        {
            const std::string id = pending.back();
            pending.pop_back();
            std::vector<std::string> methods;
            server.getMethodNames(id, methods);
            registered += methods.size();
            std::map<std::string, std::string> children;
            server.getChildModules(id, children);
            for (const auto& child : children)
                pending.push_back(child.first);
        }
    }
    std::vector<std::unique_ptr<FreeAddress>> fillers;
    // Tops the tree up to the target. With 900 methods found, 100 fillers are added as
    // free/address900 to free/address999; with 1000 or more, none.
    for (size_t i = registered; i < size_t(kAddresses); ++i)
    {
        // The server is given a raw pointer, so each filler sits in its own allocation and does
        // not move when the vector grows.
        fillers.push_back(std::make_unique<FreeAddress>());
        server.addUserMethod("free/address" + std::to_string(i), fillers.back().get());
    }
    std::vector<std::string> packets;
    for (const std::string& address : addresses)
        for (float value : {0.25f, 0.5f})
            packets.push_back(floatMessage(address, value));

    BlockTimer timer(oscillators);
    instance->addPreClockListener(&timer);
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    devices.setOffline(instance.get(), true);
    instance->setOffline(true);
    devices.requestPlayStop(instance.get(), true);

    std::vector<double> quietTimes;
    std::vector<double> floodTimes;
    uint64_t sent = 0;
    for (auto _ : state)
    {
        std::vector<double> quiet = timer.measure();
        quietTimes.insert(quietTimes.end(), quiet.begin(), quiet.end());

        std::atomic<bool> flooding{true};
        std::thread sender(
            [&]
            {
                const int fd = socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(uint16_t(server.getBoundPort()));
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                for (size_t i = 0; flooding.load(std::memory_order_acquire); ++i)
                {
                    const std::string& packet = packets[i % packets.size()];
                    // Counts datagrams the system accepted for sending, which says nothing of how
                    // many the server handled, as UDP may drop them.
                    if (sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                               sizeof to) > 0)
                        ++sent;
                }
                close(fd);
            });
        std::vector<double> flood = timer.measure();
        flooding.store(false, std::memory_order_release);
        // The join comes before flooding leaves scope and before sent is read again; sent is a
        // plain integer that only the running sender touches.
        sender.join();
        floodTimes.insert(floodTimes.end(), flood.begin(), flood.end());
    }

    devices.requestPlayStop(instance.get(), false);
    // The listener is a local object and the instance holds its address, so it is removed while
    // both exist.
    instance->removePreClockListener(&timer);
    const double quietP999 = percentile(quietTimes, 0.999);
    const double floodP999 = percentile(floodTimes, 0.999);
    const double quietWorst = *std::max_element(quietTimes.begin(), quietTimes.end());
    const double floodWorst = *std::max_element(floodTimes.begin(), floodTimes.end());
    state.counters["p999_us"] = quietP999;
    state.counters["worst_us"] = quietWorst;
    state.counters["flood_p999_us"] = floodP999;
    state.counters["flood_worst_us"] = floodWorst;
    state.counters["ratio_p999"] = floodP999 / quietP999;
    state.counters["ratio_worst"] = floodWorst / quietWorst;
    state.counters["addresses"] = double(std::max(registered, size_t(kAddresses)));
    state.counters["messages_sent"] = double(sent);

    // Rebuilds the names used when adding: filler i was registered under number registered + i.
    // This has to happen while the server and the fillers are both alive.
    for (size_t i = 0; i < fillers.size(); ++i)
        server.removeUserMethod("free/address" + std::to_string(registered + i), fillers[i].get());
    // The patch goes before the instance it was initialised with, and the server before the sink
    // pointer is cleared.
    top.reset();
    instance.reset();
    Singleton<OSCServer>::destroy();
    setOscParameterSink(nullptr);
    ParameterPool::destroy();
    clearStartupOptions();
    Prefs::close();
    std::remove(options.c_str());
    std::remove((folder + "/ZentorTrunel.conf").c_str());
    // rmdir removes only an empty folder, so the files in it are deleted first.
    rmdir(folder.c_str());
    // Must come before the return, because the buffer std::cout points at is a local of this
    // function.
    std::cout.rdbuf(savedOutput);
}

// The iteration count is fixed because each one takes 40000 blocks. Real time is used since the
// benchmark thread mostly sleeps, and its processor time would show almost nothing.
BENCHMARK(OSCParameterFloodBlockTimes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
