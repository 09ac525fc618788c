#pragma once
// Processor facts: the CPUID tag of the running logical processor, processor
// counts from sysfs and the processor speed from /proc/cpuinfo.
//
// The readers take a root folder ("/" on a live system) so tests can hand
// them a tree of fixture files.

#include <cstdint>
#include <string>

namespace zentor::platform
{

// Bits 16..31 of EBX of CPUID leaf 1 on the processor running the caller.
uint16_t cpuidLeaf1Tag();

// Logical processors this process may run on (what `nproc` reports).
unsigned activeProcessorCount();

struct CoreTopology
{
    unsigned cores = 0; // distinct (package, core) pairs
    unsigned hyperThreadedCores = 0;
    unsigned logicalProcessors = 0; // processors that have a topology entry
    unsigned threadsOfHyperThreadedCores = 0;
    bool available = false; // false when no topology could be read
};

// Reads <root>/sys/devices/system/cpu/cpuN/topology for every processor.
CoreTopology readCoreTopology(const std::string& root);

// The first "cpu MHz" of <root>/proc/cpuinfo, or 0 when there is none.
double readProcessorMHz(const std::string& root);

} // namespace zentor::platform
