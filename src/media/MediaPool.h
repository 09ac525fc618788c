#pragma once
// The media pool: the process-wide pool of loaded media files (0 audio held
// in memory, 1 MIDI, 2 phase-vocoder), each loaded once under its path and a
// pool name: the file name, or the file name with "_1", "_2", ... (the first
// free one) when another path already bears it. Modules that use pool files
// register as MediaPoolUsers of a type and hear of files loaded and
// unloaded. References are counted per file; a referenced file is not
// unloaded.
//
// Threads: load, unload, the users and the names belong to the GUI thread,
// which takes the lock "MPRF" (recursive) while it changes or reads the
// tables, and tells the unloaded-users with it held. A processing thread
// never waits for it: acquire looks a file up and references it under one
// try-locked hold (a busy lock gives null: try again next block), and
// removeRef is lock-free. Every path ever loaded keeps a node in a list
// that is only ever prepended to and freed with the pool, so the lock-free
// walk of removeRef never meets a freed node.

#include "foundation/Mutex.h"
#include "foundation/Singleton.h"
#include "media/MediaFile.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class MIDIFile;
class PVOCFile;
class ZxAudioFile;

class MediaPoolUser
{
public:
    virtual ~MediaPoolUser() = default;
    // GUI thread. A file of the user's type was loaded; one was unloaded
    // (the pool lock is held then and the file is gone).
    virtual void mediaFileLoaded(const std::string& path, const std::string& name) = 0;
    virtual void mediaFileUnloaded(const std::string& path, const std::string& name) = 0;
};

class MediaPool
{
public:
    static constexpr int32_t kAudio = 0;
    static constexpr int32_t kMIDI = 1;
    static constexpr int32_t kPVOC = 2;
    static constexpr int32_t kTypes = 3;

    // The results of load.
    static constexpr int32_t kLoaded = 0;
    static constexpr int32_t kAudioDataUnreadable = 1;
    static constexpr int32_t kAlreadyLoaded = 2;
    static constexpr int32_t kFileMissing = 3;
    static constexpr int32_t kNotAudio = 4;
    static constexpr int32_t kLoadFailed = 5;

    MediaPool();
    // Deletes every file; users are not told.
    ~MediaPool();
    MediaPool(const MediaPool&) = delete;
    MediaPool& operator=(const MediaPool&) = delete;

    // GUI thread. Loads the file by its extension (getFileType) unless it is
    // loaded, names it and tells the users of its type. A path that names no
    // regular file (a folder, a FIFO, a device) is refused before it is
    // opened, as missing.
    int32_t load(const std::string& path);
    // The same as load, but as a file of that type whatever its extension
    // says (a ".MID" a user dropped as a MIDI file).
    int32_t loadAsType(const std::string& path, int32_t type);
    // GUI thread. Why the last load failed, in words; empty after a load
    // that succeeded or failed without more to say. Audio files count
    // against a bound of their own ("DiskIO.maxMediaMegabytes" for all,
    // "DiskIO.maxLoadMegabytes" for one), refused past it with this text.
    const std::string& lastLoadProblem() const { return lastFailure; }
    // GUI thread. Unloads a loaded file whose reference count is 0 and tells
    // the users of its type, with the lock held.
    bool unload(const std::string& path);
    // The same as unload.
    bool removeFile(const std::string& path);
    // GUI thread: adds an audio file made in memory under its path (false
    // when the path is loaded) and tells the audio users.
    bool addAudioFile(std::unique_ptr<ZxAudioFile> file);

    void addUser(MediaPoolUser* user, int32_t type);
    void removeUser(MediaPoolUser* user, int32_t type);

    // GUI thread (they wait for the lock). Null for a path that is not
    // loaded or holds a file of another type.
    MediaFile* getMediaFile(const std::string& path);
    ZxAudioFile* getAudioFile(const std::string& path);
    MIDIFile* getMIDIFile(const std::string& path);
    PVOCFile* getPVOCFile(const std::string& path);
    // The audio file at that place of the audio load order, null past the end.
    ZxAudioFile* getAudioFileAt(uint32_t position);

    // Any thread, never waiting: the loaded file, referenced once, or null
    // when it is not loaded, is of another type or the lock is busy.
    // Release it with removeRef(file->getPath()).
    MediaFile* acquire(const std::string& path);
    ZxAudioFile* acquireAudioFile(const std::string& path);
    MIDIFile* acquireMIDIFile(const std::string& path);
    PVOCFile* acquirePVOCFile(const std::string& path);
    ZxAudioFile* acquireAudioFileAt(uint32_t position);

    // GUI thread: one more reference to a loaded file (nothing for another path).
    void addRef(const std::string& path);
    // Any thread, lock-free: one reference less (the count may go below 0,
    // and unload then refuses the file until it is back at 0). A path not
    // loaded gives the error line "MediaPool::removeRef - can't find ref for: ".
    void removeRef(const std::string& path);
    // 0 for a path that is not loaded.
    int32_t getRefCount(const std::string& path);

    // Appends the paths of the files of that type, in load order.
    void getPaths(int32_t type, std::vector<std::string>& paths);
    // Audio paths, then MIDI, then phase-vocoder.
    void getAllPaths(std::vector<std::string>& paths);
    // The pool name of a path, assigned on the first call for that path
    // (loaded or not) and kept until the path is unloaded. GUI thread.
    const std::string& getName(const std::string& path);
    // The path that bears a pool name, empty when none does; reserves nothing.
    std::string getPathFromName(const std::string& name);

    // The media type of a path by the extension of its file name, compared
    // exactly with the audio, then the MIDI, then the phase-vocoder
    // extensions; no match is audio.
    int32_t getFileType(const std::string& path) const;
    // Once at start-up, after the audio-file libraries: the audio extensions
    // and file-dialog filter from libsndfile's major formats (none without
    // it) and "aif", the MIDI and phase-vocoder ones.
    void buildFileTypeList();
    void getAudioFileFilter(std::string& filter, bool withAll) const;
    void getMIDIFileFilter(std::string& filter, bool withAll) const;
    void getPVOCFileFilter(std::string& filter, bool withAll) const;
    void getAllFileFilters(std::string& filter) const;

private:
    // load's work once the path is known to name a file not loaded; may throw.
    int32_t loadAs(const std::string& path, int32_t type);
    // The sample memory of the loaded audio files; takes the lock.
    uint64_t audioSampleBytes();

    struct Entry
    {
        explicit Entry(std::string path) : path(std::move(path)) {}
        const std::string path;
        Entry* next = nullptr;
        // Under the lock.
        std::unique_ptr<MediaFile> file;
        int32_t type = kAudio;
        std::atomic<bool> loaded{false};
        std::atomic<int32_t> references{0};
    };

    // Walks the list without the lock; loaded or not.
    Entry* findNode(const std::string& path) const;
    // A loaded entry; with the lock held.
    Entry* findLoaded(const std::string& path) const;
    MediaFile* acquireEntry(Entry* entry);
    // Enters a read file under its path and tells the users.
    void install(const std::string& path, int32_t type, std::unique_ptr<MediaFile> file);

    Mutex lock;
    std::string lastFailure;
    std::atomic<Entry*> head{nullptr};
    std::vector<std::string> loadedPaths[kTypes];
    // Inverse of each other.
    std::map<std::string, std::string> nameToPath;
    std::map<std::string, std::string> pathToName;
    std::vector<MediaPoolUser*> users[kTypes];
    std::vector<std::string> extensions[kTypes];
    std::string filters[kTypes];
};

} // namespace zentor
