/*
 * Passes a run on to the platform's child runner and translates its result: the time limit and the
 * output cap go in as options, one blocking call runs the program, and the way it ended becomes a
 * ChildOutcome.
 */
#include "plugins/module/ChildRunner.h"

#include "platform/process/ChildRunner.h"

namespace zentor
{

ChildOutcome LocalChildRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                   int timeoutMs)
{
    platform::ChildOptions options;
    options.timeLimitMs = timeoutMs;
    options.reportLimit = kOutputLimit;
    platform::ChildRun child = platform::runChild(program, arguments, options);

    ChildOutcome outcome;
    // Only an exit or a signal carries a number; for the other two endings status keeps its
    // initial 0.
    switch (child.end)
    {
    case platform::ChildRun::End::Exited:
        outcome.ending = ChildOutcome::Exited;
        outcome.status = child.exitCode;
        break;
    case platform::ChildRun::End::Signalled:
        outcome.ending = ChildOutcome::Signalled;
        outcome.status = child.signalNumber;
        break;
    case platform::ChildRun::End::TimedOut:
        outcome.ending = ChildOutcome::TimedOut;
        break;
    case platform::ChildRun::End::NotStarted:
        outcome.ending = ChildOutcome::NotStarted;
        break;
    }
    outcome.output = std::move(child.report);
    return outcome;
}

} // namespace zentor
