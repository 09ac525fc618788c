#include "foundation/TimePosition.h"

#include "foundation/Log.h"
#include "foundation/RepeatedLineLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zentor
{

namespace
{

// Beyond this many bars from the bar line the distance is first reduced by
// remainder, so a far-off or huge position in an unchecked (stopped) record
// never keeps the processing thread in the stepping loops.
constexpr double farBars = 1024.0;

// computeSamplesToNextBar for a bar of len (> 0) quarter notes.
[[gnu::always_inline]] inline int samplesToNextBarOf(double tempo, double ppq, double barStart, double len,
                                                     double sampleRate)
{
    const double perSecond = tempo * (1.0 / 60.0);

    double dist = 0.0;
    if (barStart != ppq)
    {
        dist = len + barStart - ppq;
        if (!std::isfinite(dist))
            return 0;
        if (std::fabs(dist) > farBars * len)
        {
            // The stepping below stops at a whole bar from above and at 0 from below.
            const bool above = dist > 0;
            dist = std::fmod(dist, len);
            if (above && dist == 0)
                dist = len;
        }
        while (dist < 0)
            dist += len;
    }
    while (dist > len)
        dist -= len;

    const double result = dist * sampleRate / perSecond;
    if (!(result >= 0.0) || !(result < 2147483648.0))
        return 0;
    return static_cast<int>(result);
}

// TimePosition::check, inlined into update.
[[gnu::always_inline]] inline int checkRecord(TimePosition& p)
{
    if (!p.playing)
        return 0;
    // Written so that a NaN fails each test, as a playing record must satisfy
    // every one of these relations.
    if (!(p.sampleRate > 0))
        return 1;
    if (!(p.tempo > 0))
        return 3;
    if (p.timeSigNumerator <= 0)
        return 5;
    if (p.timeSigDenominator <= 0)
        return 6;
    if (!(p.barStartPos <= p.ppqPos))
        return 7;
    if (!(p.ppqPos <= p.barStartPos + p.barLength))
        return 8;
    if (!p.looping)
        return 0;
    if (!(p.cycleEndPos >= 0))
        return 9;
    if (!(p.cycleStartPos >= 0))
        return 10;
    // blockLength still holds the previous block's value here.
    if (p.cycleEndPos < p.cycleStartPos || p.ppqPos > p.cycleEndPos ||
        p.cycleStartPos > p.ppqPos + p.blockLength)
        p.looping = 0;
    return 0;
}

// The record as one line into out; the length it needs (maybe more than size).
int formatRecord(const TimePosition& p, int code, const std::string& sourceName, char* out, size_t size)
{
    // Formats like a default-formatted stream (general format, six digits).
    const char* format = "%s: %2d ppq:%10g L:%10g D:%12g bar:%6g (%d/%d) bpm:%6g play:%d loop:%d diff:%d"
                         " sr:%g sl:%5u sp:%g ls:%g le:%g";
    return std::snprintf(out, size, format, sourceName.c_str(), code, p.ppqPos, p.blockLength,
                         p.ppqPos - p.lastLoggedPpq, p.barStartPos, p.timeSigNumerator, p.timeSigDenominator,
                         p.tempo, static_cast<int>(p.playing), static_cast<int>(p.looping),
                         static_cast<int>(p.changed), p.sampleRate, static_cast<unsigned>(p.blockFrames),
                         p.samplePos, p.cycleStartPos, p.cycleEndPos);
}

// A record that failed the check: posted to the log (this is a processing
// thread), then the defaults.
[[gnu::noinline, gnu::cold]] void refuse(TimePosition& p, int code, const std::string& sourceName)
{
    if (transportRefusalLimiter().admit())
    {
        char text[kPostedLogTextSize];
        const int length = formatRecord(p, code, sourceName, text, sizeof text);
        if (length > 0)
            postLogLine('E', {std::string_view(text, std::min(size_t(length), sizeof text - 1))});
        p.lastLoggedPpq = p.ppqPos;
    }
    p.reset();
}

} // namespace

RepeatedLineLimiter& transportRefusalLimiter()
{
    // A source whose records fail every block (a file's tempo of 1 us) logs a
    // few lines every ten seconds, and their count.
    static RepeatedLineLimiter limiter(4, 10000, 'E', "Transport records refused");
    return limiter;
}

void TimePosition::reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    tempo = 120.0;
    timeSigNumerator = 4;
    timeSigDenominator = 4;
    samplesToNextBar = 9999999;
    barLength = 4.0;
    lastLoggedPpq = -1.0;
}

void TimePosition::update(int frames, double rate, const std::string& sourceName)
{
    barLength = timeSigDenominator > 0 ? timeSigNumerator * 4.0 / timeSigDenominator : 4.0;
    sampleRate = rate;
    blockFrames = static_cast<uint16_t>(frames);

    const int code = checkRecord(*this);
    if (code != 0)
    {
        refuse(*this, code, sourceName);
        return;
    }

    // A valid signature's bar is barLength, as the general computation
    // would find it again.
    samplesToNextBar = timeSigNumerator > 0 && timeSigDenominator > 0
                           ? samplesToNextBarOf(tempo, ppqPos, barStartPos, barLength, sampleRate)
                           : computeSamplesToNextBar(tempo, ppqPos, barStartPos, timeSigNumerator,
                                                     timeSigDenominator, sampleRate);
    blockLength = tempo * (1.0 / 60.0) / sampleRate * frames;

    if (ppqPos == barStartPos)
        barInBlock = 1;
    else
        barInBlock = ppqPos + blockLength > barStartPos + barLength ? 1 : 0;

    if (!looping)
        loopInBlock = 0;
    else if (ppqPos == cycleStartPos)
        loopInBlock = 1;
    else
        loopInBlock = ppqPos + blockLength > cycleEndPos ? 1 : 0;
}

int TimePosition::check()
{
    return checkRecord(*this);
}

int TimePosition::computeSamplesToNextBar(double tempo, double ppq, double barStart, double numerator,
                                          double denominator, double sampleRate)
{
    double len = numerator * 4 / denominator;
    if (!(len > 0))
        len = 4.0;
    return samplesToNextBarOf(tempo, ppq, barStart, len, sampleRate);
}

void TimePosition::log(int code, const std::string& sourceName)
{
    const auto write = [code](std::string_view line)
    {
        if (code != 0)
            logError(line);
        else
            logInfo(line);
    };

    char text[448];
    const int length = formatRecord(*this, code, sourceName, text, sizeof(text));
    lastLoggedPpq = ppqPos;
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof(text))
    {
        write(std::string_view(text, static_cast<size_t>(length)));
        return;
    }
    // Only a very long source name needs more room.
    std::vector<char> large(static_cast<size_t>(length) + 1);
    formatRecord(*this, code, sourceName, large.data(), large.size());
    write(std::string_view(large.data(), static_cast<size_t>(length)));
}

} // namespace zentor
