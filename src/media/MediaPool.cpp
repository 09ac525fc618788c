/*
 * Keeps loaded media files by path, counts the references to them and tells registered users when
 * one comes or goes. A load picks the type from the extension, reads the file without holding the
 * lock, then installs it in a linked list of entries. Unloading empties an entry but leaves its
 * node in the list until the pool is destroyed, which lets the reference calls walk the list
 * without the lock. The acquire methods only try the lock and answer null when it is busy. The
 * extension lists must be built before types can be told apart.
 */
#include "media/MediaPool.h"

#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/ResidentGrowth.h"
#include "foundation/ScopedLock.h"
#include "media/KormFactory.h"
#include "media/MIDIFile.h"
#include "media/PVOCFile.h"
#include "media/Sndfile.h"
#include "media/ZxAudioFile.h"

#include <sys/stat.h>

#include <algorithm>

namespace zentor
{

namespace
{
// Accepts both kinds of slash; a path that ends in one gives an empty name.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "AIFF" and "aif" append "AIFF (*.aif)|*.aif", with a bar before it when the filter already has
// content.
void appendFilter(std::string& filter, const std::string& name, const std::string& extension)
{
    if (!filter.empty())
        filter += "|";
    filter += name + " (*." + extension + ")|*." + extension;
}
} // namespace

MediaPool::MediaPool() : lock("MPRF") {}

MediaPool::~MediaPool()
{
    // Nodes are freed only here and without the lock, so no other thread may still be using the
    // pool.
    Entry* entry = head.exchange(nullptr);
    while (entry)
    {
        Entry* next = entry->next;
        delete entry;
        entry = next;
    }
}

// Also finds entries whose file was unloaded. It is fit to run without the lock because nodes stay
// in place and the acquire load pairs with the release store of the head in install.
MediaPool::Entry* MediaPool::findNode(const std::string& path) const
{
    for (Entry* entry = head.load(std::memory_order_acquire); entry; entry = entry->next)
        if (entry->path == path)
            return entry;
    return nullptr;
}

MediaPool::Entry* MediaPool::findLoaded(const std::string& path) const
{
    Entry* entry = findNode(path);
    // A relaxed read is enough, as the callers hold the lock under which the flag is written.
    return entry && entry->loaded.load(std::memory_order_relaxed) ? entry : nullptr;
}

int32_t MediaPool::load(const std::string& path)
{
    return loadAsType(path, getFileType(path));
}

uint64_t MediaPool::audioSampleBytes()
{
    ScopedLock hold(lock);
    uint64_t total = 0;
    for (Entry* entry = head.load(std::memory_order_acquire); entry; entry = entry->next)
        if (entry->type == kAudio && entry->file && entry->loaded.load(std::memory_order_relaxed))
            total += static_cast<const ZxAudioFile*>(entry->file.get())->sampleBytes();
    return total;
}

int32_t MediaPool::loadAsType(const std::string& path, int32_t type)
{
    logInfo("Mediapool load " + path);
    lastFailure.clear();
    // The type later indexes the per-type arrays, so it has to be in range from here on.
    if (type < 0 || type >= kTypes)
        return kLoadFailed;
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return kFileMissing;
    // Opening something like a named pipe could block, so anything but a regular file stops here.
    if (!S_ISREG(status.st_mode))
    {
        logError("Mediapool refused, not a regular file: " + path);
        return kFileMissing;
    }
    {
        // The lock covers just the lookup. Holding it through the read would make the acquire
        // methods answer null for the whole load.
        ScopedLock hold(lock);
        if (findLoaded(path))
            return kAlreadyLoaded;
    }
    // A load's measure of what its modules take leaves the media out.
    const ResidentGrowthWatch::Excluded media;
    // A throw while reading, such as a failed allocation, becomes an ordinary load failure, and
    // the partly built file is freed by its unique_ptr.
    try
    {
        return loadAs(path, type);
    }
    catch (const std::exception& failure)
    {
        logErrorLine() << "Mediapool could not load " << path << ": " << failure.what();
        lastFailure = failure.what();
        return kLoadFailed;
    }
}

// Expects a type already checked, so the last branch is kPVOC. A reader that fails returns before
// install and leaves the pool's entries as they were.
int32_t MediaPool::loadAs(const std::string& path, int32_t type)
{
    std::unique_ptr<MediaFile> file;
    if (type == kAudio)
    {
        auto audio = std::make_unique<ZxAudioFile>(path);
        if (!audio->openForReading())
        {
            lastFailure = "not an audio file";
            return kNotAudio;
        }
        const uint64_t limit = ZxAudioFile::poolMemoryLimitBytes();
        const uint64_t used = audioSampleBytes();
        // Must come before the samples are read. With a limit of 1000 and 300 in use, 700 remain;
        // at 1200 in use the result is 0, where the unsigned subtraction would wrap to a huge
        // number.
        audio->limitMemoryTo(used < limit ? limit - used : 0);
        // A true answer means failure here, unlike the other readers' load calls.
        if (audio->loadIntoMemory())
        {
            lastFailure = audio->getLoadError();
            return kAudioDataUnreadable;
        }
        file = std::move(audio);
    }
    else if (type == kMIDI)
    {
        auto midi = std::make_unique<MIDIFile>(path);
        if (!midi->open() || !midi->init())
            return kLoadFailed;
        file = std::move(midi);
    }
    else
    {
        auto pvoc = std::make_unique<PVOCFile>(path);
        if (!pvoc->load())
            return kLoadFailed;
        file = std::move(pvoc);
    }
    install(path, type, std::move(file));
    return kLoaded;
}

// The path must not be loaded already, which callers check first; otherwise its file would be
// replaced and the path listed twice.
void MediaPool::install(const std::string& path, int32_t type, std::unique_ptr<MediaFile> file)
{
    {
        ScopedLock hold(lock);
        // A path that was unloaded earlier gets its old node back, so there is one node per path.
        Entry* entry = findNode(path);
        if (!entry)
        {
            entry = new Entry(path);
            // The link is set before the node becomes the head, so a walk without the lock meets
            // only complete nodes.
            entry->next = head.load(std::memory_order_relaxed);
            head.store(entry, std::memory_order_release);
        }
        entry->file = std::move(file);
        entry->type = type;
        entry->references.store(0, std::memory_order_relaxed);
        // Set after the file, type and count, so a thread that sees the flag through an acquire
        // load sees those too.
        entry->loaded.store(true, std::memory_order_release);
        loadedPaths[type].push_back(path);
    }
    const std::string name = getName(path);
    // A copy, so a user that adds or removes itself in the callback does not disturb the loop. The
    // lock is released by now.
    const std::vector<MediaPoolUser*> told = users[type];
    for (MediaPoolUser* user : told)
        user->mediaFileLoaded(path, name);
}

bool MediaPool::addAudioFile(std::unique_ptr<ZxAudioFile> file)
{
    if (!file)
        return false;
    // Copied first, because the file pointer is empty after the move below.
    const std::string path = file->getPath();
    {
        ScopedLock hold(lock);
        if (findLoaded(path))
            return false;
    }
    install(path, kAudio, std::move(file));
    return true;
}

// Refuses a path that is not loaded or still has references. The count is tested under the same
// lock that acquiring takes, so no new reference can slip in between the test and the release of
// the file.
bool MediaPool::unload(const std::string& path)
{
    ScopedLock hold(lock);
    Entry* entry = findLoaded(path);
    if (!entry || entry->references.load(std::memory_order_acquire) != 0)
        return false;
    entry->loaded.store(false, std::memory_order_release);
    entry->file.reset();
    const int32_t type = entry->type;
    // A copy, since the name returned by reference is erased below. The call takes the lock a
    // second time, so the lock has to let its owner in again.
    const std::string name = getName(path);
    auto& list = loadedPaths[type];
    const auto at = std::find(list.begin(), list.end(), path);
    if (at != list.end())
        list.erase(at);
    // Users are told while the lock is held, so acquire calls from other threads answer null until
    // the callbacks return.
    const std::vector<MediaPoolUser*> told = users[type];
    for (MediaPoolUser* user : told)
        user->mediaFileUnloaded(path, name);
    // Erased after the callbacks, so users can still look the name up; from here another path may
    // take it.
    nameToPath.erase(name);
    pathToName.erase(path);
    return true;
}

bool MediaPool::removeFile(const std::string& path)
{
    return unload(path);
}

// A second registration for the same type is ignored, so a user gets one callback per load.
void MediaPool::addUser(MediaPoolUser* user, int32_t type)
{
    if (user && type >= 0 && type < kTypes &&
        std::find(users[type].begin(), users[type].end(), user) == users[type].end())
        users[type].push_back(user);
}

void MediaPool::removeUser(MediaPoolUser* user, int32_t type)
{
    if (type < 0 || type >= kTypes)
        return;
    const auto at = std::find(users[type].begin(), users[type].end(), user);
    if (at != users[type].end())
        users[type].erase(at);
}

// Waits for the lock and adds no reference: the pointer lasts only until the path is unloaded,
// which nothing here prevents.
MediaFile* MediaPool::getMediaFile(const std::string& path)
{
    ScopedLock hold(lock);
    Entry* entry = findLoaded(path);
    return entry ? entry->file.get() : nullptr;
}

ZxAudioFile* MediaPool::getAudioFile(const std::string& path)
{
    return dynamic_cast<ZxAudioFile*>(getMediaFile(path));
}

MIDIFile* MediaPool::getMIDIFile(const std::string& path)
{
    return dynamic_cast<MIDIFile*>(getMediaFile(path));
}

PVOCFile* MediaPool::getPVOCFile(const std::string& path)
{
    return dynamic_cast<PVOCFile*>(getMediaFile(path));
}

// Positions follow load order and shift on unload: once position 0 is gone, the file at 1 is found
// at 0.
ZxAudioFile* MediaPool::getAudioFileAt(uint32_t position)
{
    ScopedLock hold(lock);
    if (position >= loadedPaths[kAudio].size())
        return nullptr;
    Entry* entry = findLoaded(loadedPaths[kAudio][position]);
    return entry ? dynamic_cast<ZxAudioFile*>(entry->file.get()) : nullptr;
}

// Call with the lock held, so that unload cannot free the file between the lookup and the
// increment.
MediaFile* MediaPool::acquireEntry(Entry* entry)
{
    if (!entry || !entry->file)
        return nullptr;
    entry->references.fetch_add(1, std::memory_order_acq_rel);
    return entry->file.get();
}

// Never waits, so null means either not loaded or lock busy, and a later try may succeed. Each
// pointer received needs one removeRef with the same path.
MediaFile* MediaPool::acquire(const std::string& path)
{
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return nullptr;
    return acquireEntry(findLoaded(path));
}

ZxAudioFile* MediaPool::acquireAudioFile(const std::string& path)
{
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return nullptr;
    Entry* entry = findLoaded(path);
    // The type is compared before the reference is added, so a mismatch returns null without
    // leaving a count that would block unload.
    return entry && entry->type == kAudio ? static_cast<ZxAudioFile*>(acquireEntry(entry)) : nullptr;
}

MIDIFile* MediaPool::acquireMIDIFile(const std::string& path)
{
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return nullptr;
    Entry* entry = findLoaded(path);
    return entry && entry->type == kMIDI ? static_cast<MIDIFile*>(acquireEntry(entry)) : nullptr;
}

PVOCFile* MediaPool::acquirePVOCFile(const std::string& path)
{
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return nullptr;
    Entry* entry = findLoaded(path);
    return entry && entry->type == kPVOC ? static_cast<PVOCFile*>(acquireEntry(entry)) : nullptr;
}

ZxAudioFile* MediaPool::acquireAudioFileAt(uint32_t position)
{
    ScopedLock hold(lock, ScopedLock::Try);
    // The order matters: the list may be read only once the lock is known to be taken.
    if (!hold.isTaken() || position >= loadedPaths[kAudio].size())
        return nullptr;
    Entry* entry = findLoaded(loadedPaths[kAudio][position]);
    return entry && entry->type == kAudio ? static_cast<ZxAudioFile*>(acquireEntry(entry)) : nullptr;
}

// Waits for the lock, unlike acquire, and does nothing for a path that is not loaded.
void MediaPool::addRef(const std::string& path)
{
    ScopedLock hold(lock);
    if (Entry* entry = findLoaded(path))
        entry->references.fetch_add(1, std::memory_order_acq_rel);
}

// Takes no lock, so it can give a reference back while another thread holds it. The caller must
// own a reference; that keeps the entry loaded until the decrement.
void MediaPool::removeRef(const std::string& path)
{
    Entry* entry = findNode(path);
    if (entry && entry->loaded.load(std::memory_order_acquire))
    {
        entry->references.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    static constexpr char kMissing[] = "MediaPool::removeRef - can't find ref for: ";
    // In a realtime section the line is posted in pieces; joining the strings, which can allocate,
    // is left to the other branch.
    if (isInsideRealtimeSection())
        postLogLine('E', {kMissing, path});
    else
        logError(kMissing + path);
}

// A momentary value read without the lock; 0 stands both for an unloaded path and for a loaded one
// without references.
int32_t MediaPool::getRefCount(const std::string& path)
{
    Entry* entry = findNode(path);
    return entry && entry->loaded.load(std::memory_order_acquire)
               ? entry->references.load(std::memory_order_acquire)
               : 0;
}

// Appends to the vector without clearing it, which lets getAllPaths gather the types one after
// another.
void MediaPool::getPaths(int32_t type, std::vector<std::string>& paths)
{
    if (type < 0 || type >= kTypes)
        return;
    ScopedLock hold(lock);
    paths.insert(paths.end(), loadedPaths[type].begin(), loadedPaths[type].end());
}

void MediaPool::getAllPaths(std::vector<std::string>& paths)
{
    for (int32_t type = 0; type < kTypes; ++type)
        getPaths(type, paths);
}

// Gives a path a unique name on first use and the same one afterwards: /a/kick.wav becomes
// "kick.wav", then /b/kick.wav "kick.wav_1". The path need not be loaded. The reference stays good
// until unload erases the name.
const std::string& MediaPool::getName(const std::string& path)
{
    ScopedLock hold(lock);
    const auto named = pathToName.find(path);
    if (named != pathToName.end())
        return named->second;
    const std::string fileName = fileNameOf(path);
    std::string name = fileName;
    for (int32_t suffix = 1; nameToPath.count(name) != 0; ++suffix)
        name = fileName + "_" + std::to_string(suffix);
    nameToPath[name] = path;
    // The assignment yields the map's own string, so the returned reference is not to the local
    // one.
    return pathToName[path] = name;
}

std::string MediaPool::getPathFromName(const std::string& name)
{
    ScopedLock hold(lock);
    const auto found = nameToPath.find(name);
    return found == nameToPath.end() ? std::string() : found->second;
}

int32_t MediaPool::getFileType(const std::string& path) const
{
    // Cutting off the folders first keeps a dot in a folder name from counting: /a.b/take has no
    // extension and is taken as audio.
    const std::string fileName = fileNameOf(path);
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return kAudio;
    const std::string extension = fileName.substr(dot + 1);
    for (int32_t type = 0; type < kTypes; ++type)
        if (std::find(extensions[type].begin(), extensions[type].end(), extension) != extensions[type].end())
            return type;
    // Unknown extensions count as audio too, and opening the file then decides.
    return kAudio;
}

void MediaPool::buildFileTypeList()
{
    // Cleared first, so a repeated call does not double the entries.
    for (int32_t type = 0; type < kTypes; ++type)
    {
        extensions[type].clear();
        filters[type].clear();
    }
    logInfo("Libsndfile supports these file types:");
    Sndfile& sndfile = Singleton<KORM::Factory>::instance().sndfile();
    int count = 0;
    // Without the library the count stays 0, and the loop below never calls the missing function.
    if (sndfile.isLoaded() && sndfile.sf_command)
        sndfile.sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    bool hasAif = false;
    for (int index = 0; index < count; ++index)
    {
        SF_FORMAT_INFO format = {};
        // The field carries the index in, and the library overwrites it with the format on
        // success.
        format.format = index;
        if (sndfile.sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof(format)) != 0)
            continue;
        const std::string name = format.name ? format.name : "";
        const std::string extension = format.extension ? format.extension : "";
        logInfo(name + " " + " (extension: " + extension + ")");
        extensions[kAudio].push_back(extension);
        appendFilter(filters[kAudio], name, extension);
        hasAif = hasAif || extension == "aif";
    }
    // Also covers a missing library, so the audio filter is never empty after this method.
    if (!hasAif)
    {
        extensions[kAudio].push_back("aif");
        appendFilter(filters[kAudio], "AIFF", "aif");
    }
    extensions[kMIDI] = {"mid", "midi"};
    filters[kMIDI] = "MIDI files (*.mid)|*.mid|MIDI files (*.midi)|*.midi";
    extensions[kPVOC] = {"pv"};
    filters[kPVOC] = "PVOC files (*.pv)|*.pv";
}

void MediaPool::getAudioFileFilter(std::string& filter, bool withAll) const
{
    if (!withAll)
        filter = filters[kAudio];
    else
        filter = filters[kAudio].empty() ? "All Files|*.*" : "All Files|*.*|" + filters[kAudio];
}

void MediaPool::getMIDIFileFilter(std::string& filter, bool withAll) const
{
    filter = withAll ? "All Files|*.*|" + filters[kMIDI] : filters[kMIDI];
}

void MediaPool::getPVOCFileFilter(std::string& filter, bool withAll) const
{
    filter = withAll ? "All Files|*.*|" + filters[kPVOC] : filters[kPVOC];
}

void MediaPool::getAllFileFilters(std::string& filter) const
{
    // Joins the three filters unchecked, so the type list must have been built before.
    filter = "All Files|*.*|" + filters[kAudio] + "|" + filters[kMIDI] + "|" + filters[kPVOC];
}

} // namespace zentor
