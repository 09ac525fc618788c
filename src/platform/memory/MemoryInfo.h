#pragma once
// Memory figures of the system and of this process.

#include <cstdint>
#include <string>

namespace zentor::platform
{

struct MemoryFigures
{
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalPageFile = 0; // physical memory plus swap
    uint64_t availablePageFile = 0;
    uint64_t totalVirtual = 0; // this process's address space
    uint64_t availableVirtual = 0;
};

// Reads <procRoot>/proc/meminfo and <procRoot>/proc/self/status ("" is the
// live system); figures that cannot be read stay 0.
MemoryFigures readMemoryFigures(const std::string& procRoot = "");

} // namespace zentor::platform
