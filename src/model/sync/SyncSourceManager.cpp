#include "model/sync/SyncSourceManager.h"

#include "foundation/ScopedLock.h"
#include "foundation/Time.h"
#include "model/sync/SyncSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace zentor
{

namespace
{

// The time of the pass the thread runs, while it runs one.
struct PassClock
{
    bool inPass = false;
    double seconds = 0.0;
};
thread_local PassClock passClock;

// Marks the thread's pass for its lifetime; a pass inside another (one
// instance's pass run from another's) keeps the outer pass's time after it.
class PassClockScope
{
public:
    PassClockScope() : outer(passClock)
    {
        passClock.inPass = true;
        getTimeSeconds(&passClock.seconds);
    }
    ~PassClockScope() { passClock = outer; }
    PassClockScope(const PassClockScope&) = delete;
    PassClockScope& operator=(const PassClockScope&) = delete;

private:
    PassClock outer;
};

// Eight pass marks read as one word.
using MarkWord = uint64_t __attribute__((may_alias));
constexpr size_t kMarksPerWord = sizeof(MarkWord);
constexpr MarkWord kAllMarked = 0x0101010101010101ull;
static_assert(sizeof(std::atomic<uint8_t>) == 1, "a mark is one byte");

// Every change of a listener's source, in any registry.
std::atomic<uint64_t> linkChanges{0};

template <class T> bool holds(const std::vector<T*>& list, T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T> bool eraseFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

SyncSourceManager::SyncSourceManager() : lock("SSMSrcs") {}

SyncSourceManager::~SyncSourceManager()
{
    ScopedLock hold(lock);
    sources.clear();
    activeSources.clear();
    sourceListeners.clear();
}

void SyncSourceManager::addSource(SyncSource* source)
{
    if (!source)
        return;
    ScopedLock hold(lock);
    if (holds(sources, source))
        return;
    sources.push_back(source);
    placeMarks(sources.size() - 1);
    for (SyncSourceListener* listener : sourceListeners)
        listener->sourceAdded(source);
    if (!holds(activeSources, source))
        activeSources.push_back(source);
}

bool SyncSourceManager::removeSource(SyncSource* source)
{
    ScopedLock hold(lock);
    const auto it = std::find(sources.begin(), sources.end(), source);
    if (it == sources.end())
        return false;
    const size_t at = size_t(it - sources.begin());
    sources.erase(it);
    source->passMarkAssigned(nullptr);
    placeMarks(at);
    for (SyncSourceListener* listener : sourceListeners)
        listener->sourceRemoved(source);
    eraseFirst(activeSources, source);
    return true;
}

bool SyncSourceManager::contains(SyncSource* source)
{
    ScopedLock hold(lock);
    return holds(sources, source);
}

void SyncSourceManager::getSources(std::vector<SyncSource*>& out)
{
    ScopedLock hold(lock);
    out.insert(out.end(), sources.begin(), sources.end());
}

void SyncSourceManager::activateSource(SyncSource* source)
{
    if (!holds(activeSources, source))
        activeSources.push_back(source);
}

bool SyncSourceManager::deactivateSource(SyncSource* source)
{
    return eraseFirst(activeSources, source);
}

void SyncSourceManager::addSourceListener(SyncSourceListener* listener)
{
    if (listener)
        sourceListeners.push_back(listener);
}

void SyncSourceManager::removeSourceListener(SyncSourceListener* listener)
{
    if (listener)
        eraseFirst(sourceListeners, listener);
}

void SyncSourceManager::noteLinkChange()
{
    linkChanges.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t SyncSourceManager::linkChangeCount()
{
    return linkChanges.load(std::memory_order_acquire);
}

void SyncSourceManager::placeMarks(size_t from)
{
    const size_t count = sources.size();
    if (count > markRoom)
    {
        if (marks)
            outgrownMarks.push_back(std::move(marks));
        markRoom = std::max<size_t>(count, 2 * markRoom);
        marks.reset(new Mark[markRoom]());
        from = 0;
    }
    // The next pass clears the marks before it trusts them.
    for (size_t i = from; i < count; ++i)
        sources[i]->passMarkAssigned(&marks[i]);
    registryChanged = true;
}

void SyncSourceManager::updateSources()
{
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken() || sources.empty())
        return;
    PassClockScope clock;
    const size_t count = sources.size();
    SyncSource* const* const list = sources.data();
    Mark* const mark = marks.get();
    const uint64_t changes = linkChanges.load(std::memory_order_acquire);
    if (registryChanged || changes != linkChangesSeen)
    {
        registryChanged = false;
        linkChangesSeen = changes;
        for (size_t i = 0; i < count; ++i)
            mark[i].store(0, std::memory_order_relaxed);
        visitEach(list, count);
        return;
    }
    const auto visitUnmarked = [mark, list](size_t i)
    {
        if (mark[i].load(std::memory_order_relaxed) != 0)
        {
            mark[i].store(0, std::memory_order_relaxed);
            return;
        }
        SyncSource* source = list[i];
        if (!source->takePassIdle())
            source->connectListeners();
    };
    // Most sources of a large patch are marked: their marks lie together, and
    // eight marks all set are read and cleared as one word.
    size_t i = 0;
    if (reinterpret_cast<uintptr_t>(mark) % alignof(MarkWord) == 0)
        for (; i + kMarksPerWord <= count; i += kMarksPerWord)
        {
            auto* word = reinterpret_cast<MarkWord*>(mark + i);
            if (__atomic_load_n(word, __ATOMIC_RELAXED) == kAllMarked)
            {
                __atomic_store_n(word, MarkWord(0), __ATOMIC_RELAXED);
                continue;
            }
            for (size_t j = i; j < i + kMarksPerWord; ++j)
                visitUnmarked(j);
        }
    for (; i < count; ++i)
        visitUnmarked(i);
}

void SyncSourceManager::visitEach(SyncSource* const* list, size_t count)
{
    // One source after another, their lines would be waited for one at a
    // time: the start of a source is asked for kObjectAhead sources ahead
    // and, kRecordAhead sources ahead, once that start has arrived, the
    // record's lines of a source that will write it.
    constexpr size_t kObjectAhead = 8;
    constexpr size_t kRecordAhead = 4;
    for (size_t i = 0; i < count && i < kObjectAhead; ++i)
        __builtin_prefetch(list[i]);
    const auto askRecord = [](const SyncSource* ahead)
    {
        if (ahead->writesRecord())
        {
            const char* record = reinterpret_cast<const char*>(&ahead->getTimePosition());
            __builtin_prefetch(record, 1);
            __builtin_prefetch(record + sizeof(TimePosition) / 2, 1);
            __builtin_prefetch(record + sizeof(TimePosition) - 1, 1);
        }
    };
    const auto visit = [](SyncSource* source)
    {
        if (!source->takePassIdle())
            source->connectListeners();
    };
    // While kObjectAhead sources follow, the look-ahead needs no bounds.
    size_t i = 0;
    for (; i + kObjectAhead < count; ++i)
    {
        __builtin_prefetch(list[i + kObjectAhead]);
        askRecord(list[i + kRecordAhead]);
        visit(list[i]);
    }
    for (; i < count; ++i)
    {
        if (i + kRecordAhead < count)
            askRecord(list[i + kRecordAhead]);
        visit(list[i]);
    }
}

double SyncSourceManager::passSeconds()
{
    if (passClock.inPass)
        return passClock.seconds;
    double seconds = 0.0;
    getTimeSeconds(&seconds);
    return seconds;
}

} // namespace zentor
