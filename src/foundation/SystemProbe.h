#pragma once
// The start-up probe: clock source, processor facts, vector flags, random
// seeding and the block of diagnostic lines in the log. Runs once.

#include <cstdint>
#include <string>

namespace zentor
{

// Process-wide results, written once by the probe.
struct SystemInfo
{
    double processorMHz = 0.0;
    double timeStampFactor = 0.0;
    unsigned activeProcessors = 1;
    unsigned physicalCores = 1;
    // SSE, SSE2, flush-to-zero around blocks, SSE3: fixed, not detected.
    bool vectorFlags[4] = {true, true, true, false};
};
const SystemInfo& systemInfo();

// Folder under which the probe reads /proc and /sys ("" is the live system).
void setSystemProbeRoot(const std::string& root);

// The whole probe; a second call does nothing.
void systemProbe(int timerMethod);
// Forgets that the probe ran (tests only).
void resetSystemProbeForTesting();

void detectProcessors();
unsigned countProcessorCores();
std::string getOsDescription();
bool roundingSelfTest();
void logSystemLibraryVersions();
std::string getFileVersionText(const std::string& path);

} // namespace zentor
