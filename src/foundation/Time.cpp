/*
 * Reads seconds from one of three counters, picked by a process-wide setting, and paces periodic
 * work with them. The setting and the time-stamp factor are plain variables, so set both before
 * other threads read the clock. IntervalClock uses getTimeSeconds unless given its own source,
 * while getTimeMs keeps to the performance counter whatever the setting.
 */
#include "foundation/Time.h"

#include "foundation/Log.h"
#include "platform/clock/PlatformClock.h"

#include <ctime>

namespace zentor
{

namespace
{
int timerMethod = TimerMethodPerformanceCounter;
double timeStampFactor = 0.0;
} // namespace

void setTimerMethod(int method)
{
    switch (method)
    {
    case TimerMethodPerformanceCounter:
        logInfo("TIMER METHOD: QueryPerformanceCounter()");
        break;
    case TimerMethodTimeStampCounter:
        logInfo("TIMER METHOD: rdtsc");
        break;
    case TimerMethodTickCount:
        logInfo("TIMER METHOD: timeGetTime()");
        break;
    default:
        logErrorLine() << "TIMER METHOD Unknown !! " << method;
        // Replaced so that timerMethod only ever holds a known value.
        method = TimerMethodPerformanceCounter;
        break;
    }
    timerMethod = method;
}

int getTimerMethod()
{
    return timerMethod;
}

void setTimeStampFactor(double secondsPerCount)
{
    timeStampFactor = secondsPerCount;
}

void getTimeSeconds(double* seconds)
{
    switch (timerMethod)
    {
    // Gives 0 until setTimeStampFactor is called, as the factor starts at 0.
    case TimerMethodTimeStampCounter:
        *seconds = static_cast<double>(platform::timeStampCounter()) * timeStampFactor;
        break;
    case TimerMethodTickCount:
        *seconds = static_cast<double>(platform::tickCountMs()) * 0.001;
        break;
    default:
    {
        static const double frequency = static_cast<double>(platform::performanceFrequency());
        *seconds = static_cast<double>(platform::performanceCounter()) / frequency;
        break;
    }
    }
}

double getTimeMs()
{
    static const double frequency = static_cast<double>(platform::performanceFrequency());
    return static_cast<double>(platform::performanceCounter()) * 1000.0 / frequency;
}

void sleepMs(uint32_t milliseconds)
{
    platform::sleepMilliseconds(milliseconds);
}

int64_t localEpochSeconds()
{
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
        return -1;
    std::tm reference{};
    reference.tm_year = 70;
    reference.tm_mon = 0;
    // Local midnight on 5 January is 345600 s into the local epoch. Day 5 keeps mktime's result
    // positive in zones ahead of UTC, so it can't be mistaken for -1. One hour ahead it is 342000,
    // and now - 342000 + 345600 gives now + 3600.
    reference.tm_mday = 5;
    reference.tm_isdst = -1;
    std::time_t referenceTime = std::mktime(&reference);
    if (referenceTime == static_cast<std::time_t>(-1))
        return -1;
    return static_cast<int64_t>(std::difftime(now, referenceTime)) + 345600;
}

IntervalClock::IntervalClock(double rate, TimeSource source) : source(source), period(1.0 / rate)
{
    last = readNow();
    now = last;
}

double IntervalClock::readNow() const
{
    if (source)
        return source();
    double seconds = 0.0;
    getTimeSeconds(&seconds);
    return seconds;
}

void IntervalClock::restart()
{
    last = readNow();
    accumulated = 0.0;
}

bool IntervalClock::periodElapsed()
{
    return periodElapsedWithTime(nullptr);
}

bool IntervalClock::periodElapsedWithTime(double* elapsedSeconds)
{
    now = readNow();
    // A clock that went back counts as no time passed; last stays put until it catches up.
    if (now < last)
        now = last;
    step = now - last;
    if (step > period)
        step = period;
    last = now;
    const double total = accumulated + step;
    if (elapsedSeconds)
        *elapsedSeconds = total;
    // At rate 10 the period is 0.1 s: calls 0.06 s apart give totals of 0.06 (false), then 0.12
    // (true), and the extra 0.02 is dropped.
    if (total >= period)
    {
        accumulated = 0.0;
        return true;
    }
    accumulated = total;
    return false;
}

} // namespace zentor
