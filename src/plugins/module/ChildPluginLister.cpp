/*
 * Has a separate program list a library's plug-ins and replays its text output as calls on a
 * report. The child has ended before the first line is read, and lines are handled in order until
 * "end" or the first malformed one. Calls already made stand even when failed() follows, so after
 * a crash the last of them shows how far the child got.
 */
#include "plugins/module/ChildPluginLister.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace zentor
{
namespace
{

// Lower case only: an upper-case digit makes the line malformed.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "<index> <result> <hex>" of a filled line; false when it is malformed.
bool parseFilled(const std::string& rest, uint32_t& index, int32_t& result, TrunelInfo& info)
{
    std::istringstream fields(rest);
    long long indexValue = 0;
    long long resultValue = 0;
    std::string hex;
    // The hex text is the record's raw memory, two digits a byte, so the lister and this program
    // must agree on the layout of TrunelInfo.
    if (!(fields >> indexValue >> resultValue >> hex) || hex.size() != 2 * sizeof(TrunelInfo))
        return false;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&info);
    for (size_t i = 0; i < sizeof(TrunelInfo); ++i)
    {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "4f" gives 4 * 16 + 15 = 79. A bad digit further on leaves the record half overwritten,
        // which is why the caller uses it only on success.
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    index = uint32_t(indexValue);
    result = int32_t(resultValue);
    return true;
}

std::string endingText(const ChildOutcome& outcome)
{
    switch (outcome.ending)
    {
    case ChildOutcome::Signalled:
        return "signal " + std::to_string(outcome.status);
    case ChildOutcome::TimedOut:
        return "timed out";
    case ChildOutcome::NotStarted:
        return "the plug-in lister could not be started";
    case ChildOutcome::Exited:
    default:
        return "exit status " + std::to_string(outcome.status);
    }
}

} // namespace

ChildPluginLister::ChildPluginLister(std::string listerProgram, ChildRunner& runner, int timeoutMs)
    : program(std::move(listerProgram)), runner(runner), timeoutMs(timeoutMs)
{
}

void ChildPluginLister::list(const std::string& path, PluginListingReport& report)
{
    const ChildOutcome outcome = runner.run(program, {path}, timeoutMs);
    std::istringstream lines(outcome.output);
    std::string line;
    bool ended = false;
    bool malformed = false;
    // One record serves all "filled" lines, so the reference a report receives holds its values
    // only until the next such line is parsed.
    auto info = std::make_unique<TrunelInfo>();
    while (!ended && !malformed && std::getline(lines, line))
    {
        // A line without a space is all keyword: substr with npos takes the whole line, and rest
        // stays empty.
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "notloaded")
            report.notLoaded(rest);
        else if (word == "noentry")
            report.noEntryPoints(rest);
        else if (word == "beforecount")
            report.beforeCount();
        else if (word == "count")
            report.counted(uint32_t(std::strtoul(rest.c_str(), nullptr, 10)));
        else if (word == "beforefill")
            report.beforeFill(uint32_t(std::strtoul(rest.c_str(), nullptr, 10)));
        else if (word == "filled")
        {
            uint32_t index = 0;
            int32_t result = 0;
            if (parseFilled(rest, index, result, *info))
                report.filled(index, result, *info);
            else
                malformed = true;
        }
        else if (word == "end")
            ended = true;
        else
            malformed = true;
    }
    // Success needs a normal exit, status 0 and the "end" line together. "notloaded" and "noentry"
    // do not finish a listing, so the child must still write "end" after them.
    if (outcome.ending == ChildOutcome::Exited && outcome.status == 0 && ended)
        return;
    // Status 0 without "end" means a malformed or cut-off listing. In the other cases the way the
    // child ended is reported, even if its listing was complete.
    if (outcome.ending == ChildOutcome::Exited && outcome.status == 0)
        report.failed("gave an unreadable listing");
    else
        report.failed(endingText(outcome));
}

} // namespace zentor
