#include "foundation/ResidentGrowth.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zentor
{

namespace
{

struct WatchState
{
    uint32_t depth = 0;
    uint32_t questions = 0;
    uint64_t start = 0;
    uint64_t limit = 0;
    bool over = false;
    // /proc/self/statm, open while the outermost watch lives, so that a
    // question reads it again without opening it.
    int statm = -1;
};

thread_local WatchState watch;

// The resident size the statm text of `file` gives; 0 when it cannot be read.
uint64_t readResident(int file)
{
    char text[128];
    const ssize_t length = pread(file, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    if (end == text)
        return 0;
    const char* residentStart = end;
    const unsigned long long resident = std::strtoull(residentStart, &end, 10);
    const long page = sysconf(_SC_PAGESIZE);
    return end != residentStart && page > 0 ? uint64_t(resident) * uint64_t(page) : 0;
}

// The watch's file, or a reading of its own when the watch has none.
uint64_t watchedResident()
{
    return watch.statm >= 0 ? readResident(watch.statm) : residentBytes();
}

} // namespace

uint64_t residentBytes()
{
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    const uint64_t resident = readResident(file);
    close(file);
    return resident;
}

ResidentGrowthWatch::ResidentGrowthWatch(uint64_t limit)
{
    if (watch.depth++ > 0)
        return;
    watch.questions = 0;
    watch.statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    watch.start = watchedResident();
    watch.limit = limit;
    watch.over = false;
}

ResidentGrowthWatch::~ResidentGrowthWatch()
{
    if (--watch.depth > 0)
        return;
    if (watch.statm >= 0)
        close(watch.statm);
    watch = WatchState();
}

bool ResidentGrowthWatch::over()
{
    if (watch.depth == 0 || watch.over)
        return watch.over;
    if (++watch.questions % kReadEvery != 0)
        return false;
    const uint64_t now = watchedResident();
    watch.over = watch.start != 0 && now > watch.start && now - watch.start > watch.limit;
    return watch.over;
}

uint64_t ResidentGrowthWatch::limit()
{
    return watch.limit;
}

ResidentGrowthWatch::Excluded::Excluded()
{
    if (watch.depth > 0)
        before = watchedResident();
}

ResidentGrowthWatch::Excluded::~Excluded()
{
    if (watch.depth == 0 || before == 0)
        return;
    const uint64_t now = watchedResident();
    if (now > before)
        watch.start += now - before;
}

} // namespace zentor
