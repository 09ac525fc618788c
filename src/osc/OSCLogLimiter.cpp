/*
 * Admits the first ten lines of each one-second window and counts the rest. Both log overloads and
 * flush work entirely under the mutex, which the functions ending in Locked expect to be held
 * already. The shared limiters for argument reading are created at first use.
 */
#include "osc/OSCLogLimiter.h"

#include "foundation/Log.h"

#include <chrono>

namespace zentor
{

namespace
{

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool OSCLogLimiter::admitLocked()
{
    int64_t now = nowMs();
    // INT64_MIN means no window has begun and is tested first, since subtracting it would
    // overflow. If twelve lines arrive from 5000 to 5999, two are counted, and the next line at
    // 6000 or later reports them first.
    if (windowStartMs == INT64_MIN || now - windowStartMs >= 1000)
    {
        flushLocked();
        windowStartMs = now;
        logged = 0;
    }
    if (logged >= kLinesPerSecond)
    {
        ++suppressed;
        return false;
    }
    ++logged;
    return true;
}

void OSCLogLimiter::log(std::string_view text)
{
    std::lock_guard<std::mutex> hold(lock);
    if (admitLocked())
        LogLine(kind) << text;
}

void OSCLogLimiter::log(std::string_view text, int64_t number)
{
    std::lock_guard<std::mutex> hold(lock);
    if (admitLocked())
        LogLine(kind) << text << number;
}

void OSCLogLimiter::flush()
{
    std::lock_guard<std::mutex> hold(lock);
    flushLocked();
}

void OSCLogLimiter::flushLocked()
{
    if (suppressed == 0)
        return;
    LogLine(kind) << label << ": " << suppressed << " more lines not logged";
    suppressed = 0;
}

OSCLogLimiter& heuristicTypeLog()
{
    static OSCLogLimiter limiter('E', "Heuristic unknown type");
    return limiter;
}

OSCLogLimiter& stringTagLog()
{
    static OSCLogLimiter limiter('I', "OSCServer: Type tag said this arg is a string but it's not!");
    return limiter;
}

void flushOSCArgumentLogs()
{
    heuristicTypeLog().flush();
    stringTagLog().flush();
}

} // namespace zentor
