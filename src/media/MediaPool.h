#pragma once
// The media pool: the process-wide pool of loaded media files, per media
// type (0 audio, 1 and 2 the other kinds), each file under its path and a
// pool name: the file name, or the file name with "_1", "_2", ... (the first
// free one) when another path already bears it. Modules that use pool files register as
// MediaPoolUsers of a type and hear of files added and removed. References
// (addRef, removeRef) are counted under the lock "MPRF"; a file with
// references is not removed.
//
// Loading files from disk comes later; until then files enter through
// addAudioFile (the loader's door, used by tests). GUI thread, except
// addRef and removeRef, which any thread may call.

#include "foundation/Mutex.h"
#include "foundation/Singleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class ZxAudioFile;

class MediaPoolUser
{
public:
    virtual ~MediaPoolUser() = default;
    // A file of the user's type was added, and one was removed.
    virtual void mediaFileLoaded(const std::string& path, const std::string& name) = 0;
    virtual void mediaFileUnloaded(const std::string& path, const std::string& name) = 0;
};

class MediaPool
{
public:
    static constexpr int32_t kAudio = 0;
    static constexpr int32_t kTypes = 3;

    MediaPool();
    ~MediaPool();
    MediaPool(const MediaPool&) = delete;
    MediaPool& operator=(const MediaPool&) = delete;

    void addUser(MediaPoolUser* user, int32_t type);
    void removeUser(MediaPoolUser* user, int32_t type);

    // Appends the paths of the files of that type, in the order they came.
    void getPaths(int32_t type, std::vector<std::string>& paths) const;
    // The pool name of a path, assigned on the first call for that path
    // (loaded or not) and kept until the path is removed. GUI thread.
    const std::string& getName(const std::string& path);
    // The path that bears a pool name, empty when none does; reserves nothing.
    std::string getPathFromName(const std::string& name) const;
    ZxAudioFile* getAudioFile(const std::string& path) const;

    void addRef(const std::string& path);
    void removeRef(const std::string& path);
    int32_t getRefCount(const std::string& path);

    // Adds an audio file under its path (replacing none: false when the path
    // is in the pool) and tells the audio users.
    bool addAudioFile(std::unique_ptr<ZxAudioFile> file);
    // Removes a file without references and tells the users of its type.
    bool removeFile(const std::string& path);

private:
    struct Entry
    {
        std::string path;
        std::string name;
        int32_t type = kAudio;
        std::unique_ptr<ZxAudioFile> audio;
        int32_t references = 0;
    };
    const Entry* find(const std::string& path) const;

    Mutex referenceLock;
    std::vector<std::unique_ptr<Entry>> entries;
    // Inverse of each other.
    std::map<std::string, std::string> nameToPath;
    std::map<std::string, std::string> pathToName;
    std::vector<MediaPoolUser*> users[kTypes];
};

} // namespace zentor
