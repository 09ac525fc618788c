/*
 * Hands a chosen pool file over through one atomic slot, pending, and keeps the file in use in
 * playing. choose() takes a pool reference and swaps the file in; takePending() moves it to
 * playing and gives back the reference of the file it replaces. A null in the slot is a real
 * choice, "no file", so a separate mark stands for an empty slot.
 */
#include "modules/audiofile/MediaPoolFileChoice.h"

#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"

#include <thread>

namespace zentor
{

const char* const MediaPoolFileChoice::kNone = "        None";

namespace
{
// Never dereferenced: the pending slot's "no choice waits".
char nothingPendingMark;

// Spins of claimForBlock; the idle side holds the claim for a few moves.
constexpr int kClaimSpins = 4096;

// A file of the pool by path, referenced once, or null when the path holds
// no loaded audio file. Waits for the pool lock: not for the processing thread.
ZxAudioFile* referenceFile(MediaPool& pool, const std::string& path)
{
    for (;;)
    {
        if (ZxAudioFile* file = pool.acquireAudioFile(path))
            return file;
        // acquire gives null for a busy lock too: this look-up waits for it.
        if (!pool.getAudioFile(path))
            return nullptr;
        // The path was still in the pool, so the null came from a busy lock or a change in
        // between; try again.
        std::this_thread::yield();
    }
}
} // namespace

ZxAudioFile* MediaPoolFileChoice::nothingPending()
{
    return reinterpret_cast<ZxAudioFile*>(&nothingPendingMark);
}

MediaPoolFileChoice::MediaPoolFileChoice(MediaPoolUser* user) : user(user), pending(nothingPending())
{
    Singleton<MediaPool>::instance().addUser(user, MediaPool::kAudio);
}

MediaPoolFileChoice::~MediaPoolFileChoice()
{
    // Both references go back before the user is removed. The slot may hold the mark, which must
    // not reach releaseFile(), as that would read a path from it.
    ZxAudioFile* left = pending.exchange(nothingPending(), std::memory_order_acq_rel);
    if (left != nothingPending())
        releaseFile(left);
    releaseFile(playing);
    playing = nullptr;
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(user, MediaPool::kAudio);
}

void MediaPoolFileChoice::releaseFile(ZxAudioFile* file)
{
    if (!file)
        return;
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeRef(file->getPath());
}

std::vector<std::string> MediaPoolFileChoice::poolChoices()
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kAudio, paths);
    std::vector<std::string> choices{kNone};
    for (const std::string& path : paths)
        choices.push_back(pool.getName(path));
    return choices;
}

void MediaPoolFileChoice::prepareParameter(Parameter& parameter)
{
    parameter.addChoices(poolChoices());
    parameter.setAttribute("isFilename", "1");
    parameter.setAttribute("isMediaPoolAudio", "1");
}

void MediaPoolFileChoice::fileLoaded(Parameter* parameter, const std::string& name)
{
    if (parameter)
        parameter->addChoice(name);
}

void MediaPoolFileChoice::fileUnloaded(Parameter* parameter, const std::string& name)
{
    if (parameter)
        parameter->removeChoice(name);
}

bool MediaPoolFileChoice::choose(const std::string& name)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    ZxAudioFile* file = nullptr;
    if (name != kNone)
    {
        const std::string path = pool.getPathFromName(name);
        if (!path.empty())
            file = referenceFile(pool, path);
    }
    // A choice that was never taken comes back here and loses its reference. Choosing A, then B
    // before a takePending(), releases A and leaves playing as it was. For kNone or an unknown
    // name null goes in, so the next takePending() clears playing although this returns false.
    ZxAudioFile* untaken = pending.exchange(file, std::memory_order_acq_rel);
    if (untaken != nothingPending())
        releaseFile(untaken);
    return file != nullptr;
}

bool MediaPoolFileChoice::hasPending() const
{
    return pending.load(std::memory_order_acquire) != nothingPending();
}

bool MediaPoolFileChoice::claimForIdle()
{
    return !claimed.exchange(true, std::memory_order_acquire);
}

bool MediaPoolFileChoice::claimForBlock()
{
    // The plain load comes first so that waiting only reads the flag; the exchange then decides
    // who gets it. The count bounds the wait, and on false the claim is not held and must not be
    // released.
    for (int i = 0; i < kClaimSpins; ++i)
        if (!claimed.load(std::memory_order_relaxed) && !claimed.exchange(true, std::memory_order_acquire))
            return true;
    return false;
}

void MediaPoolFileChoice::releaseClaim()
{
    // Release order pairs with the acquire of the claiming exchange, so the next holder sees what
    // was written under the claim.
    claimed.store(false, std::memory_order_release);
}

bool MediaPoolFileChoice::takePending()
{
    if (!hasPending())
        return false;
    ZxAudioFile* taken = pending.exchange(nothingPending(), std::memory_order_acq_rel);
    // The slot can be emptied between the check and the exchange; going on would put the mark into
    // playing.
    if (taken == nothingPending())
        return false;
    releaseFile(playing);
    playing = taken;
    return true;
}

} // namespace zentor
