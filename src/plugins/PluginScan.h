#pragma once
// One scan of plug-in libraries, shared by the VST 2 and VST 3 factories:
// the progress window, each library's probe with what it throws sorted into
// the report's kinds, and the report at the end. GUI thread.

#include "model/services/ProgressWindowService.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zentor
{

// A probe's failure in the library's entry point, or one of no known kind;
// reported apart from the others.
struct UnknownProbeFailure
{
    std::string reason;
};

// The probe program could not be started: the library is not to blame and
// is probed again next time.
class ProbeNotStarted : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PluginLibraryScan
{
public:
    enum class Outcome
    {
        Probed,
        Failed,
        // The probe program did not start.
        NotStarted
    };

    // Opens the progress window (when a service is installed) with the
    // translated title, one step a library.
    PluginLibraryScan(const std::string& title, size_t libraries);

    // The window moves on to the library, then probe runs; a failure it
    // throws is kept for the report.
    Outcome probe(const std::string& path, const std::function<void()>& probe);

    // Lines the caller adds to the report, after the failures.
    std::string duplicates;
    // Whether a probe did not start (its library left the file list).
    bool anyNotStarted() const { return notStarted; }

    // "<found><foundText>", then any problems under "These <kind> problems
    // were encountered: "; logged (with logEveryReport also without
    // problems), shortened for the message box; the window closes.
    std::string finish(size_t found, const std::string& foundText, const char* kind, bool logEveryReport);

private:
    std::unique_ptr<ProgressWindow> progress;
    uint32_t index = 0;
    std::string failures;
    std::string unknownFailures;
    bool notStarted = false;
};

} // namespace zentor
