#pragma once
// Running a program of ours as a child process that may crash or hang: the
// parent waits at most a time limit, collects every byte the child writes
// on its report descriptor, and learns how the child ended (exit status,
// signal, or killed at the time limit).
//
// The child starts with the caller's environment and folder, standard input
// and output on /dev/null, standard error inherited (or /dev/null), the
// write end of a pipe as descriptor kChildReportDescriptor, no other
// descriptor, default signal handling and a process group of its own; the
// group is killed when the child ends or runs out of time, so nothing it
// started outlives it. Any thread may run a child; the call blocks it.

#include <cstddef>
#include <string>
#include <vector>

namespace zentor::platform
{

// The descriptor the child writes its report on.
constexpr int kChildReportDescriptor = 3;

struct ChildOptions
{
    // Milliseconds from the start until the child is killed.
    int timeLimitMs = 30000;
    // Standard error of the child goes where the parent's goes; else /dev/null.
    bool keepStandardError = true;
    // The report is cut at this many bytes (the child goes on running).
    size_t reportLimit = size_t(64) << 20;
};

struct ChildRun
{
    enum class End
    {
        NotStarted,
        Exited,
        Signalled,
        TimedOut
    };
    End end = End::NotStarted;
    int exitCode = 0;     // when Exited
    int signalNumber = 0; // when Signalled
    // Everything read from the report descriptor, in order.
    std::string report;

    // Exited with status 0.
    bool succeeded() const { return end == End::Exited && exitCode == 0; }
};

// Runs program (a path; argv[0] is the program itself, then the arguments)
// and waits for it as described above.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  const ChildOptions& options = ChildOptions());

// How the child ended, in a few words: "exit code 3", "signal 11
// (Segmentation fault)", "timed out", "could not be started".
std::string describeChildEnd(const ChildRun& run);

// The child's side: writes the bytes whole on the report descriptor
// (retrying short writes). False when the parent is gone or there is no
// report descriptor.
bool writeChildReport(const void* bytes, size_t count);

} // namespace zentor::platform
