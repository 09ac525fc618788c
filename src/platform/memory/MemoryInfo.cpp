/*
 * Collects memory figures from two proc text files and the process's address space limit. Both
 * files go through the same parser into a map of byte values, from which the figures are picked by
 * name.
 */
#include "platform/memory/MemoryInfo.h"

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <sstream>

namespace zentor::platform
{

namespace
{

// "Name:   1234 kB" lines, in bytes.
std::map<std::string, uint64_t> readKilobyteFields(const std::string& path)
{
    std::map<std::string, uint64_t> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream rest(line.substr(colon + 1));
        uint64_t kilobytes = 0;
        std::string unit;
        // Lines without a number followed by kB are skipped. "MemTotal: 1234 kB" is stored as
        // MemTotal = 1234 * 1024 = 1263616.
        if (rest >> kilobytes >> unit && unit == "kB")
            fields[line.substr(0, colon)] = kilobytes * 1024;
    }
    return fields;
}

uint64_t field(const std::map<std::string, uint64_t>& fields, const char* name)
{
    auto found = fields.find(name);
    return found == fields.end() ? 0 : found->second;
}

// The user address space of a 64-bit process with 4-level page tables.
constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;

} // namespace

MemoryFigures readMemoryFigures(const std::string& procRoot)
{
    MemoryFigures figures;
    const auto memory = readKilobyteFields(procRoot + "/proc/meminfo");
    figures.totalPhysical = field(memory, "MemTotal");
    // Presence is tested, not the value, so a reported 0 is kept; free memory stands in only when
    // the field is absent.
    figures.availablePhysical =
        memory.count("MemAvailable") ? field(memory, "MemAvailable") : field(memory, "MemFree");
    figures.totalPageFile = figures.totalPhysical + field(memory, "SwapTotal");
    figures.availablePageFile = figures.availablePhysical + field(memory, "SwapFree");

    figures.totalVirtual = kUserAddressSpace;
    rlimit limit{};
    // The limit counts only when it is below the address space; an unlimited or larger one changes
    // nothing.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kUserAddressSpace)
        figures.totalVirtual = limit.rlim_cur;
    const uint64_t used = field(readKilobyteFields(procRoot + "/proc/self/status"), "VmSize");
    // The values are unsigned, so use at or above the total gives 0 instead of wrapping round to a
    // huge figure.
    figures.availableVirtual = used < figures.totalVirtual ? figures.totalVirtual - used : 0;
    return figures;
}

} // namespace zentor::platform
