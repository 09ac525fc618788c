/*
 * Gathers processor facts into one file-local record, seeds the random generators and logs what it
 * finds. The probe sets the timer method, detects the processors, then logs the system, tests
 * random numbers and rounding, and marks itself done so that later calls return at once. The
 * record is plain data without a lock, and readers get a reference to it, so they also see later
 * changes.
 */
#include "foundation/SystemProbe.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/Time.h"
#include "platform/clock/PlatformClock.h"
#include "platform/cpu/CpuInfo.h"
#include "platform/os/OsInfo.h"

#include <cstdlib>
#include <ctime>

namespace zentor
{

namespace
{
SystemInfo info;
std::string probeRoot;
bool probed = false;

// Spins for one second of the performance counter, whose frequency is its counts per second, and
// takes the time stamp ticks that passed. 3,000,000,000 ticks give 3000 MHz. The calling thread is
// busy throughout.
double measureProcessorMHz()
{
    const int64_t frequency = platform::performanceFrequency();
    const int64_t start = platform::performanceCounter();
    const uint64_t startStamp = platform::timeStampCounter();
    while (platform::performanceCounter() - start < frequency)
    {
    }
    return static_cast<double>(platform::timeStampCounter() - startStamp) * 0.000001;
}
} // namespace

const SystemInfo& systemInfo()
{
    return info;
}

// Must be set before the probe runs: the root is read when the facts are gathered, and facts
// already recorded do not change with it.
void setSystemProbeRoot(const std::string& root)
{
    probeRoot = root;
}

// The probe root stays as it was, as do the timer method and the time stamp factor already handed
// on.
void resetSystemProbeForTesting()
{
    probed = false;
    info = SystemInfo();
}

unsigned countProcessorCores()
{
    platform::CoreTopology topology = platform::readCoreTopology(probeRoot);
    // Zero tells detectProcessors that the topology is unknown, and it then uses the active
    // processor count instead.
    if (!topology.available)
        return 0;
    // Cores with several threads count once in the second counter; the others by their threads.
    const unsigned plainCores = topology.cores - topology.hyperThreadedCores;
    const unsigned count2 = topology.hyperThreadedCores + plainCores;
    logInfoLine() << "processorCoreCount : " << topology.cores;
    logInfoLine() << "processorCount2 : " << count2;
    logInfoLine() << "logicalProcessorCount : " << topology.threadsOfHyperThreadedCores;
    return topology.cores;
}

void detectProcessors()
{
    double mhz = platform::readProcessorMHz(probeRoot);
    // Measuring costs a full second, so it is done just when no speed could be read.
    if (mhz <= 0.0)
        mhz = measureProcessorMHz();
    info.processorMHz = mhz;
    // Seconds per tick: 2000 MHz gives 1 / 2,000,000,000, or 0.5 ns. The check avoids dividing by
    // zero.
    info.timeStampFactor = mhz > 0.0 ? 1.0 / (mhz * 1000000.0) : 0.0;
    setTimeStampFactor(info.timeStampFactor);

    info.activeProcessors = platform::activeProcessorCount();
    unsigned physical = countProcessorCores();
    if (physical != 0)
    {
        logInfoLine() << "Physical CPUs: " << physical;
        info.physicalCores = physical;
    }
    else
    {
        info.physicalCores = info.activeProcessors;
    }
    logInfoLine() << "Detecting CPU speed: " << mhz << " Mhz";
    logInfoLine() << "Active CPUs: " << info.activeProcessors;
}

std::string getOsDescription()
{
    return platform::osDescription(probeRoot);
}

// Derives floor and ceiling from the cast to int, which cuts toward zero, and compares them with
// fixed tables. For -3.14159 the cast gives -3; the value is negative and not whole, so the floor
// becomes -4 and the ceiling stays -3.
bool roundingSelfTest()
{
    const float values[9] = {3.14159f,  4.5623f, -3.14159f, -4.5623f, 65536.5f,
                             -65536.5f, -0.4f,   -0.5f,     -0.6f};
    const int floors[9] = {3, 4, -4, -5, 65536, -65537, -1, -1, -1};
    const int ceilings[9] = {4, 5, -3, -4, 65537, -65536, 0, 0, 0};
    bool passed = true;
    for (int i = 0; i < 9; ++i)
    {
        const float v = values[i];
        int truncated = static_cast<int>(v);
        bool integral = static_cast<float>(truncated) == v;
        int floorValue = (v < 0 && !integral) ? truncated - 1 : truncated;
        int ceilValue = (v > 0 && !integral) ? truncated + 1 : truncated;
        passed = passed && floorValue == floors[i] && ceilValue == ceilings[i];
    }
    return passed;
}

void systemProbe(int timerMethod)
{
    if (probed)
        return;
    // Set before the work, so a call made from within the probe would return at once too.
    probed = true;

    setTimerMethod(timerMethod);
    detectProcessors();
    // The same values as the record's defaults, so readers see these flags even before the probe.
    info.vectorFlags[0] = true;
    info.vectorFlags[1] = true;
    info.vectorFlags[2] = true;
    info.vectorFlags[3] = false;
    logInfo("win32 custom OS Detection: " + getOsDescription());
    logInfo(std::string("Compiled with g++ ") + __VERSION__);

    // Whole seconds seed both generators, so two runs started within the same second get the same
    // seed.
    const auto seed = static_cast<uint32_t>(std::time(nullptr));
    std::srand(seed);
    seedRandom(seed);
    logInfoLine() << "Testing random numbers: " << randomDouble01() << " " << randomDouble01() << " "
                  << randomDouble01() << " " << randomDouble01();

    logInfo("Math assessments--------");
    // A failed self-test is just logged; start-up goes on.
    logInfo(roundingSelfTest() ? "Math assessments passed" : "Math assessments FAILED!!!!");
    logInfo("Initialising System Done!");
}

void logSystemLibraryVersions()
{
    logInfo("Windows DLL versions loaded:");
    for (const std::string& path : platform::loadedLibraryPaths())
        logInfo(path + " (" + getFileVersionText(path) + ")");
}

std::string getFileVersionText(const std::string& path)
{
    return platform::libraryVersionText(path);
}

} // namespace zentor
