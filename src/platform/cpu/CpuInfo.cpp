/*
 * Answers processor questions from three sources: the CPUID instruction, the system's processor
 * counts and text files under a root folder. The tag lookup keeps a per-processor cache shared by
 * all threads, while the readers hold no state and read their files again on each call. The
 * topology reader walks the cpuN folders, uses the two small parsers on each and then sums up the
 * cores it gathered.
 */
#include "platform/cpu/CpuInfo.h"

#include <cpuid.h>
#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace zentor::platform
{

namespace
{

uint16_t cpuidTagHere()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return static_cast<uint16_t>(ebx >> 16);
}

// The tag of each processor once read, with bit 16 set; 0 not yet read.
constexpr int kCachedProcessors = 1024;
std::atomic<uint32_t> processorTags[kCachedProcessors];

} // namespace

uint16_t cpuidLeaf1Tag()
{
    // CPUID traps to the hypervisor of a virtual machine, so every log line
    // paid for one: each processor's tag is read once, on that processor.
    const int before = sched_getcpu();
    // sched_getcpu gives -1 on failure; such a call, or a processor number from 1024 up, bypasses
    // the cache and executes CPUID each time.
    if (before >= 0 && before < kCachedProcessors)
        if (const uint32_t cached = processorTags[before].load(std::memory_order_relaxed))
            return static_cast<uint16_t>(cached);
    const uint16_t tag = cpuidTagHere();
    // The tag is kept only if the thread is seen on the same processor before and after the read,
    // since a move would file one processor's tag under another's number. Bit 16 turns a tag of 0
    // into 0x10000, so it still counts as read.
    if (before >= 0 && before < kCachedProcessors && sched_getcpu() == before)
        processorTags[before].store(0x10000u | tag, std::memory_order_relaxed);
    return tag;
}

unsigned activeProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    // Reached when the affinity call fails. This counts the processors that are online, whether or
    // not the process may run on them, and the result is at least 1.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

namespace
{

bool readLong(const std::string& path, long& value)
{
    std::ifstream in(path);
    if (!in)
        return false;
    in >> value;
    return static_cast<bool>(in);
}

// Counts the processors named by a sysfs list such as "0-3,8,10-11".
unsigned countListedProcessors(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!in || !std::getline(in, text))
        return 0;
    unsigned count = 0;
    size_t pos = 0;
    // One item per turn: "0-3,8,10-11" adds 4, 1 and 2, giving 7. An empty item or a range that
    // runs backwards adds nothing.
    while (pos < text.size())
    {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t dash = item.find('-');
        if (dash == std::string::npos)
        {
            if (!item.empty())
                ++count;
        }
        else
        {
            long first = std::strtol(item.c_str(), nullptr, 10);
            long last = std::strtol(item.c_str() + dash + 1, nullptr, 10);
            if (last >= first)
                count += static_cast<unsigned>(last - first + 1);
        }
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return count;
}

} // namespace

CoreTopology readCoreTopology(const std::string& root)
{
    CoreTopology result;
    const std::string base = root + "/sys/devices/system/cpu";
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return result;

    // (package, core) -> threads listed for that core
    std::map<std::pair<long, long>, unsigned> cores;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        // Only digits may follow "cpu", so cpu0 and cpu12 pass while neighbours such as cpufreq
        // and cpuidle are skipped.
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        const std::string topology = base + "/" + name + "/topology";
        long package = 0, core = 0;
        if (!readLong(topology + "/core_id", core))
            continue;
        // A missing package id counts as package 0, whereas a processor without a core id is left
        // out of the totals.
        if (!readLong(topology + "/physical_package_id", package))
            package = 0;
        ++result.logicalProcessors;
        unsigned siblings = countListedProcessors(topology + "/thread_siblings_list");
        if (siblings == 0)
            siblings = 1;
        // Threads of one core write the same key, so each core is held once. Two cores of two
        // threads give four folders but two entries of 2: cores 2, hyper-threaded cores 2, their
        // threads 4.
        cores[{package, core}] = siblings;
    }
    closedir(dir);

    result.available = !cores.empty();
    result.cores = static_cast<unsigned>(cores.size());
    for (const auto& [key, siblings] : cores)
    {
        if (siblings > 1)
        {
            ++result.hyperThreadedCores;
            result.threadsOfHyperThreadedCores += siblings;
        }
    }
    return result;
}

double readProcessorMHz(const std::string& root)
{
    std::ifstream in(root + "/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.compare(0, 7, "cpu MHz") != 0)
            continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream value(line.substr(colon + 1));
        // The file writes its decimals with a point; the classic locale reads them so even if the
        // global locale uses a comma.
        value.imbue(std::locale::classic());
        double mhz = 0.0;
        value >> mhz;
        return value ? mhz : 0.0;
    }
    return 0.0;
}

} // namespace zentor::platform
