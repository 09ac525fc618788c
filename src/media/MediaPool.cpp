#include "media/MediaPool.h"

#include "foundation/ScopedLock.h"
#include "media/ZxAudioFile.h"

#include <algorithm>

namespace zentor
{

namespace
{
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

MediaPool::MediaPool() : referenceLock("MPRF") {}

MediaPool::~MediaPool() = default;

void MediaPool::addUser(MediaPoolUser* user, int32_t type)
{
    if (user && type >= 0 && type < kTypes)
        users[type].push_back(user);
}

void MediaPool::removeUser(MediaPoolUser* user, int32_t type)
{
    if (type >= 0 && type < kTypes)
        users[type].erase(std::remove(users[type].begin(), users[type].end(), user), users[type].end());
}

const MediaPool::Entry* MediaPool::find(const std::string& path) const
{
    for (const auto& entry : entries)
        if (entry->path == path)
            return entry.get();
    return nullptr;
}

void MediaPool::getPaths(int32_t type, std::vector<std::string>& paths) const
{
    for (const auto& entry : entries)
        if (entry->type == type)
            paths.push_back(entry->path);
}

const std::string& MediaPool::getName(const std::string& path)
{
    const auto named = pathToName.find(path);
    if (named != pathToName.end())
        return named->second;
    const std::string fileName = fileNameOf(path);
    std::string name = fileName;
    for (int32_t suffix = 1; nameToPath.count(name) != 0; ++suffix)
        name = fileName + "_" + std::to_string(suffix);
    ScopedLock hold(referenceLock);
    nameToPath[name] = path;
    return pathToName[path] = name;
}

std::string MediaPool::getPathFromName(const std::string& name) const
{
    const auto found = nameToPath.find(name);
    return found == nameToPath.end() ? std::string() : found->second;
}

ZxAudioFile* MediaPool::getAudioFile(const std::string& path) const
{
    const Entry* entry = find(path);
    return entry ? entry->audio.get() : nullptr;
}

void MediaPool::addRef(const std::string& path)
{
    ScopedLock hold(referenceLock);
    for (auto& entry : entries)
        if (entry->path == path)
            ++entry->references;
}

void MediaPool::removeRef(const std::string& path)
{
    ScopedLock hold(referenceLock);
    for (auto& entry : entries)
        if (entry->path == path && entry->references > 0)
            --entry->references;
}

int32_t MediaPool::getRefCount(const std::string& path)
{
    ScopedLock hold(referenceLock);
    const Entry* entry = find(path);
    return entry ? entry->references : 0;
}

bool MediaPool::addAudioFile(std::unique_ptr<ZxAudioFile> file)
{
    if (!file || find(file->getPath()))
        return false;
    auto entry = std::make_unique<Entry>();
    entry->path = file->getPath();
    entry->name = getName(entry->path);
    entry->audio = std::move(file);
    const std::string path = entry->path, name = entry->name;
    {
        ScopedLock hold(referenceLock);
        entries.push_back(std::move(entry));
    }
    const std::vector<MediaPoolUser*> told = users[kAudio];
    for (MediaPoolUser* user : told)
        user->mediaFileLoaded(path, name);
    return true;
}

bool MediaPool::removeFile(const std::string& path)
{
    std::unique_ptr<Entry> removed;
    {
        ScopedLock hold(referenceLock);
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->path == path; });
        if (it == entries.end() || (*it)->references > 0)
            return false;
        removed = std::move(*it);
        entries.erase(it);
        nameToPath.erase(removed->name);
        pathToName.erase(removed->path);
    }
    const std::vector<MediaPoolUser*> told = users[removed->type];
    for (MediaPoolUser* user : told)
        user->mediaFileUnloaded(removed->path, removed->name);
    return true;
}

} // namespace zentor
