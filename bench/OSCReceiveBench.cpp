// OSC messages received on loopback and dispatched into 1000 addresses
// (100 containers of 10 methods, "/module<k>/param<j>", one float argument),
// by the OSC server and by a plain liblo receive loop (lo_server with the
// same 1000 methods) fed the same packets in the same run. The sender keeps
// at most 32 packets in flight and waits for each window to be handled, so
// neither side drops any. Counters: "packets_per_second",
// "liblo_packets_per_second", "ratio_to_liblo" (ours over liblo's; the
// target is at least 1), and "dropped" and "liblo_dropped" (sent minus
// handled; both must be 0).

#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/StartupOptions.h"
#include "osc/OSCArguments.h"
#include "osc/OSCServer.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace zentor;

// Feeds the same serialised packets in turn to two UDP receivers and compares their rates. Each
// receiver's handler raises its own atomic counter, and feed polls that counter to learn when a
// window has been handled and the next may go out. The counters live for the whole process and are
// never reset, so feed and the benchmark both work with differences from a starting value. The
// liblo server is polled by a thread started here, which must be joined before that server is
// freed.
constexpr int kContainers = 100;
constexpr int kMethods = 10;
// Four passes over the 1000 addresses, in 4000 / 32 = 125 windows.
constexpr int kPacketsPerRound = 4000;
constexpr int kWindow = 32;

std::atomic<uint64_t> oursHandled{0};
std::atomic<uint64_t> libloHandled{0};

void oursHandler(const char*, void*, int32_t length, const char* arguments, uint64_t, const OSCReturnAddress*)
{
    OSCArgument argument;
    // A packet counts only if its argument can be read, so one that arrives but does not parse
    // shows up as dropped.
    if (parseFirstArgument(length, arguments, argument))
        oursHandled.fetch_add(1, std::memory_order_release);
}

int libloHandler(const char*, const char*, lo_arg**, int argc, lo_message, void*)
{
    if (argc > 0)
        libloHandled.fetch_add(1, std::memory_order_release);
    // Zero tells liblo that the message is handled and need not be offered to further methods.
    return 0;
}

// The server's tree is built from separate name parts in the benchmark below, which must keep
// matching this pattern or its packets find no method.
std::string address(int container, int method)
{
    return "/module" + std::to_string(container) + "/param" + std::to_string(method);
}

// Packets are ordered by container, then method: index 423 is /module42/param3. Each holds the
// zero-padded address, the type tag and the float, so /module0/param0 takes 16 + 4 + 4 = 24 bytes.
// Serialising beforehand keeps that cost out of the timing.
std::vector<std::string> packets()
{
    std::vector<std::string> result;
    for (int c = 0; c < kContainers; ++c)
        for (int m = 0; m < kMethods; ++m)
        {
            lo_message message = lo_message_new();
            lo_message_add_float(message, 0.5f);
            size_t size = 0;
            void* bytes = lo_message_serialise(message, address(c, m).c_str(), nullptr, &size);
            result.emplace_back(static_cast<const char*>(bytes), size);
            std::free(bytes);
            lo_message_free(message);
        }
    return result;
}

// Sends the packets to the port in windows; the seconds it took, with
// *sent the number sent.
double feed(int port, const std::vector<std::string>& data, std::atomic<uint64_t>& handled, uint64_t* sent)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Earlier rounds have already raised the counter, so progress is measured from here.
    uint64_t start = handled.load(std::memory_order_acquire);
    auto begin = std::chrono::steady_clock::now();
    uint64_t count = 0;
    for (int i = 0; i < kPacketsPerRound;)
    {
        // The index moves on even when a send fails, so the round always ends, while count grows
        // only for packets really sent and the wait below expects no others.
        for (int w = 0; w < kWindow && i < kPacketsPerRound; ++w, ++i)
        {
            const std::string& packet = data[size_t(i) % data.size()];
            if (sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                ++count;
        }
        // Without a limit a single lost packet would keep this loop waiting for ever. After two
        // seconds the round goes on, and the loss appears in the dropped counter.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (handled.load(std::memory_order_acquire) - start < count &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    }
    // Read after the last window's wait, so the time covers handling and not just sending.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    close(fd);
    *sent = count;
    return seconds;
}

void OSCReceiveIntoThousandAddresses(benchmark::State& state)
{
    char folderTemplate[] = "/tmp/trunel-osc-bench-XXXXXX";
    std::string folder = mkdtemp(folderTemplate);
    Prefs::open({folder, folder});
    std::string options = folder + "/options.ini";
    std::ofstream(options) << "OSCServerPort = 0\n";
    loadStartupOptionsFile(options);

    OSCServer& server = Singleton<OSCServer>::instance();
    server.start();
    while (server.getBoundPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // The server is already running, so its lock is held while the tree is built.
        ScopedLock hold(server.getLock());
        for (int c = 0; c < kContainers; ++c)
        {
            OSCContainer* container = newContainer("module" + std::to_string(c), server.getRoot());
            for (int m = 0; m < kMethods; ++m)
                newMethod("param" + std::to_string(m), container, oursHandler, nullptr);
        }
    }

    // A null port makes liblo choose a free one, which is asked for when feeding.
    lo_server reference = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    for (int c = 0; c < kContainers; ++c)
        for (int m = 0; m < kMethods; ++m)
            lo_server_add_method(reference, address(c, m).c_str(), nullptr, libloHandler, nullptr);
    std::atomic<bool> stop{false};
    std::thread referenceLoop(
        [&]
        {
            while (!stop.load(std::memory_order_acquire))
                lo_server_recv_noblock(reference, 20);
        });

    std::vector<std::string> data = packets();
    double oursSeconds = 0;
    double libloSeconds = 0;
    uint64_t oursSent = 0;
    uint64_t libloSent = 0;
    uint64_t oursStart = oursHandled.load();
    uint64_t libloStart = libloHandled.load();
    for (auto _ : state)
    {
        uint64_t sent = 0;
        // The two receivers are fed one after the other within each iteration, so they do not
        // compete for the processor with packets of their own and a slow spell of the machine
        // tends to touch both.
        oursSeconds += feed(server.getBoundPort(), data, oursHandled, &sent);
        oursSent += sent;
        libloSeconds += feed(lo_server_get_port(reference), data, libloHandled, &sent);
        libloSent += sent;
    }
    // Total packets over total seconds, so longer rounds weigh more than in a mean of per-round
    // rates.
    double oursRate = double(oursSent) / oursSeconds;
    double libloRate = double(libloSent) / libloSeconds;
    state.counters["packets_per_second"] = oursRate;
    state.counters["liblo_packets_per_second"] = libloRate;
    state.counters["ratio_to_liblo"] = oursRate / libloRate;
    state.counters["dropped"] = double(oursSent - (oursHandled.load() - oursStart));
    state.counters["liblo_dropped"] = double(libloSent - (libloHandled.load() - libloStart));

    stop.store(true, std::memory_order_release);
    // The loop thread uses the liblo server until it ends, so the join has to precede the free.
    referenceLoop.join();
    lo_server_free(reference);
    Singleton<OSCServer>::destroy();
    clearStartupOptions();
    Prefs::close();
    std::remove(options.c_str());
    std::remove((folder + "/ZentorTrunel.conf").c_str());
    rmdir(folder.c_str());
}

// The reported time per iteration covers both feeds together; only the counters tell the two
// receivers apart.
BENCHMARK(OSCReceiveIntoThousandAddresses)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
