#pragma once
// What one VST 3 library offers: the probe loads it through VST3DLLCache,
// asks its plug-in factory for its classes and makes a VST3ClassRecord of
// each class of the category "Audio Module Class". A fault or a hang in
// the plug-in ends or stops the calling process, so the program probes
// only in a child of its own (the probe program, probe/VST3ProbeMain.cpp)
// and reads the child's report: frames of a kind byte, a 32-bit
// little-endian length and the bytes (encodeProbeFrame). Kinds: 'S' a
// stage reached (one VST3ProbeStage byte), 'T' log text, 'R' a record as a
// cache line, 'X' a failure caught in the child (a kind byte, 'v'
// VST3LoadingException, 's' another standard exception, 'u' anything else,
// then its text). One thread; the probe writes the log.

#include "plugins/vst3/VST3ClassRecord.h"

#include <string>
#include <vector>

namespace zentor
{

// The steps of a probe, announced before each starts; the probe program
// announces Done after its report.
enum class VST3ProbeStage : char
{
    Load = 'L',
    Factory = 'F',
    Query = 'Q',
    Exit = 'E',
    Done = 'D'
};

class VST3ProbeStageListener
{
public:
    virtual ~VST3ProbeStageListener() = default;
    virtual void stageReached(VST3ProbeStage stage) = 0;
};

// A failure the probe caught that is not a standard exception: the
// library's GetPluginFactory or ModuleExit faulted under the fault guard.
struct VST3ProbeFault
{
    std::string reason;
};

// Probes the library and appends its records; none for a library that does
// not load, refuses its entry or offers no factory (a log line each).
// Throws VST3LoadingException ("<path> caused an error while loading") when
// its entry faulted or threw, VST3ProbeFault when its exit did; what the
// factory's calls throw passes through.
void probeVST3Library(const std::string& libraryPath, std::vector<VST3ClassRecord>& records,
                      VST3ProbeStageListener* listener = nullptr);

struct VST3ProbeReport
{
    char lastStage = 0;
    std::string logText;
    std::vector<VST3ClassRecord> records;
    char failureKind = 0;
    std::string failureText;
};

// Reads the frames in order; a cut or unknown frame ends the reading.
VST3ProbeReport decodeVST3ProbeReport(const std::string& bytes);

} // namespace zentor
