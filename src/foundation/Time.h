#pragma once
// Time sources: the seconds clock (source chosen once per run), the
// millisecond clock, sleeping, the local epoch, and the interval throttle.

#include <cstdint>

namespace zentor
{

enum TimerMethod
{
    TimerMethodPerformanceCounter = 0,
    TimerMethodTimeStampCounter = 1,
    TimerMethodTickCount = 2
};

// Sets and logs the source of getTimeSeconds; an unknown value logs
// "TIMER METHOD Unknown !! <value>" and selects the performance counter.
void setTimerMethod(int method);
int getTimerMethod();
// The factor turning time-stamp counts into seconds (set by the system probe).
void setTimeStampFactor(double secondsPerCount);

void getTimeSeconds(double* seconds);
double getTimeMs();
void sleepMs(uint32_t milliseconds);

// Local wall-clock seconds since 1970 (UTC plus the local offset), -1 on failure.
int64_t localEpochSeconds();

// Decides when a periodic job is due. Never counts more than one period per
// call and drops the remainder when a period completes, so a late caller
// never runs the job in bursts. Belongs to one caller; no lock.
class IntervalClock
{
public:
    using TimeSource = double (*)();

    // rate in periods per second; source returns seconds (getTimeSeconds by default).
    explicit IntervalClock(double rate, TimeSource source = nullptr);

    void restart();
    bool periodElapsed();
    // As periodElapsed, also writing accumulated + step (before any reset).
    bool periodElapsedWithTime(double* elapsedSeconds);

    double getPeriod() const { return period; }

private:
    double readNow() const;

    TimeSource source;
    double period;
    double last;
    double accumulated = 0.0;
    double step = 0.0;
    double now = 0.0;
};

} // namespace zentor
