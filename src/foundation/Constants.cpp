/*
 * Keeps the process-wide id counter and two text helpers. The counter is built on first use inside
 * a function, so initialisers elsewhere can already draw from it.
 */
#include "foundation/Constants.h"

#include "foundation/Time.h"

#include <atomic>

namespace zentor
{

namespace
{

struct UniqueIdCounter
{
    // Declared before next, which is initialised from it.
    int64_t start;
    std::atomic<int64_t> next;
    UniqueIdCounter() : start(localEpochSeconds()), next(start) {}
};

UniqueIdCounter& counter()
{
    static UniqueIdCounter instance;
    return instance;
}

// Takes the start value before main runs.
[[maybe_unused]] const int64_t startTakenBeforeMain = counter().start;

} // namespace

std::string stringCommand(const char* name)
{
    return std::string(kStringCommandPrefix) + name;
}

const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

int64_t uniqueIdCounterStart()
{
    return counter().start;
}

int64_t takeUniqueIdNumber()
{
    // Atomic, so no two callers get the same number; the first gets the start value itself.
    return counter().next.fetch_add(1);
}

} // namespace zentor
