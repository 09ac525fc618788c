#include "foundation/ResidentGrowth.h"

#include <unistd.h>

#include <cstdio>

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
};

thread_local WatchState watch;

} // namespace

uint64_t residentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    const long page = sysconf(_SC_PAGESIZE);
    return read == 2 && page > 0 ? uint64_t(resident) * uint64_t(page) : 0;
}

ResidentGrowthWatch::ResidentGrowthWatch(uint64_t limit)
{
    if (watch.depth++ > 0)
        return;
    watch.questions = 0;
    watch.start = residentBytes();
    watch.limit = limit;
    watch.over = false;
}

ResidentGrowthWatch::~ResidentGrowthWatch()
{
    if (--watch.depth == 0)
        watch = WatchState();
}

bool ResidentGrowthWatch::over()
{
    if (watch.depth == 0 || watch.over)
        return watch.over;
    if (++watch.questions % kReadEvery != 0)
        return false;
    const uint64_t now = residentBytes();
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
        before = residentBytes();
}

ResidentGrowthWatch::Excluded::~Excluded()
{
    if (watch.depth == 0 || before == 0)
        return;
    const uint64_t now = residentBytes();
    if (now > before)
        watch.start += now - before;
}

} // namespace zentor
