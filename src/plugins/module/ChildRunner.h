#pragma once
// Runs a helper program to its end or to a time limit and collects what it
// writes on its report descriptor (platform/process/ChildRunner.h). The
// plug-in lister runs through this interface; tests may put another behind it.

#include <string>
#include <vector>

namespace zentor
{

struct ChildOutcome
{
    enum Ending
    {
        Exited,     // status: the exit code
        Signalled,  // status: the signal
        TimedOut,   // killed at the time limit
        NotStarted, // the program could not be started
    };
    Ending ending = NotStarted;
    int status = 0;
    // What it wrote on the report descriptor, up to the runner's limit.
    std::string output;
};

class ChildRunner
{
public:
    virtual ~ChildRunner() = default;
    // arguments exclude the program; no standard input or output; the
    // standard error is the caller's. GUI thread (it waits).
    virtual ChildOutcome run(const std::string& program, const std::vector<std::string>& arguments,
                             int timeoutMs) = 0;
};

// The platform's child runner. Output beyond kOutputLimit is dropped.
class LocalChildRunner : public ChildRunner
{
public:
    static constexpr size_t kOutputLimit = size_t(8) << 20;
    ChildOutcome run(const std::string& program, const std::vector<std::string>& arguments,
                     int timeoutMs) override;
};

} // namespace zentor
