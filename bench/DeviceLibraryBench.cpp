// The round trip of one 64-frame block from a mixer through the device
// library to the program and back, against a bare two-process SOCK_SEQPACKET
// ping-pong of 4-byte messages measured in the same run: the test mixer
// drives 10000 blocks and reports the median and 99th percentile of its
// drive calls; the bare pair does 10000 round trips.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Percentiles
{
    double median = 0;
    double p99 = 0;
};

Percentiles percentiles(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

Percentiles bareSeqpacketPingPong(int roundTrips)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(ends[0]);
        char message[4];
        while (recv(ends[1], message, sizeof message, 0) == 4 && send(ends[1], message, 4, MSG_NOSIGNAL) == 4)
        {
        }
        _exit(0);
    }
    close(ends[1]);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(roundTrips));
    char message[4] = {};
    for (int i = 0; i < roundTrips; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        if (send(ends[0], message, 4, MSG_NOSIGNAL) != 4 || recv(ends[0], message, 4, 0) != 4)
            break;
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return times.empty() ? Percentiles{} : percentiles(times);
}

bool mixerRoundTrips(Percentiles& result)
{
    const std::string command = std::string(TRUNEL_TEST_MIXER) + " --module " + TRUNEL_DEVICE_MODULE_PATH +
                                " --program-dir " + TRUNEL_PROGRAM_DIR + " --scenario bench";
    FILE* mixer = popen(command.c_str(), "r");
    if (mixer == nullptr)
        return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, mixer) != nullptr)
        found = found || std::sscanf(line, "median %lf p99 %lf", &result.median, &result.p99) == 2;
    return pclose(mixer) == 0 && found;
}

void BM_DeviceLibraryRoundTrip(benchmark::State& state)
{
    Percentiles bare;
    Percentiles device;
    for (auto _ : state)
    {
        bare = bareSeqpacketPingPong(10000);
        if (!mixerRoundTrips(device))
        {
            state.SkipWithError("the test mixer did not run");
            return;
        }
    }
    state.counters["median_us"] = device.median;
    state.counters["p99_us"] = device.p99;
    state.counters["bare_median_us"] = bare.median;
    state.counters["bare_p99_us"] = bare.p99;
    state.counters["median_ratio"] = bare.median > 0 ? device.median / bare.median : 0;
    state.counters["p99_ratio"] = bare.p99 > 0 ? device.p99 / bare.p99 : 0;
}
BENCHMARK(BM_DeviceLibraryRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
