#include "gui/dialogs/SkinInstall.h"

#include "foundation/Log.h"
#include "foundation/Translation.h"

#include <algorithm>

namespace zentor
{

namespace
{

bool contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The skin of one archive; false when it holds none that may be written.
bool examine(const std::string& path, SkinArchiveOpener& archives, SkinCandidate& candidate)
{
    std::unique_ptr<SkinArchive> archive = archives.open(path);
    if (!archive)
        return false;
    const std::vector<std::string> folders = archive->rootFolders();
    candidate.archivePath = path;
    if (!folders.empty())
    {
        candidate.folder = folders.front();
        candidate.name = candidate.folder;
    }
    else
        candidate.name = stem(path);
    if (!isPlainPathComponent(candidate.name))
        return false;
    const std::vector<std::string> files = archive->files(candidate.folder);
    if (!contains(files, "skin") && !contains(files, "SKIN"))
        return false;
    return std::all_of(files.begin(), files.end(), isPlainPathComponent);
}

} // namespace

bool isPlainPathComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string notASkinMessage(const std::string& archivePath)
{
    return archivePath + translate(" is not a proper skin file");
}

SkinExamination examineSkinArchives(const std::vector<std::string>& paths, SkinArchiveOpener& archives)
{
    SkinExamination result;
    for (const std::string& path : paths)
    {
        SkinCandidate candidate;
        if (examine(path, archives, candidate))
            result.candidates[candidate.name] = candidate;
        else
            result.refused.push_back(path);
    }
    return result;
}

std::vector<InstallTarget>
offeredInstallTargets(const std::function<bool(int index, std::string* folder)>& dataFolder)
{
    const char* labels[] = {"Current user", "All users", "Network"};
    std::vector<InstallTarget> targets;
    for (int index = 0; index < 3; ++index)
    {
        std::string folder;
        if (dataFolder(index, &folder) && !folder.empty())
            targets.push_back({index, translate(labels[index]), folder});
    }
    return targets;
}

SkinInstallResult installSkins(const std::map<std::string, SkinCandidate>& candidates,
                               const InstallTarget& target, SkinArchiveOpener& archives,
                               SkinFileWriter& files)
{
    SkinInstallResult result;
    for (const auto& [name, candidate] : candidates)
    {
        const std::string destination = target.folder + "/Skins/" + name;
        bool written = files.folderExists(destination) || files.makeFolder(destination);
        std::unique_ptr<SkinArchive> archive = archives.open(candidate.archivePath);
        written = written && archive;
        if (written)
            for (const std::string& file : archive->files(candidate.folder))
            {
                std::string bytes;
                if (!isPlainPathComponent(file) || !archive->read(candidate.folder, file, &bytes))
                {
                    written = false;
                    continue;
                }
                const std::string fileName = file == "SKIN" ? "skin" : file;
                if (!files.writeFile(destination + "/" + fileName, bytes))
                    written = false;
            }
        if (!written)
        {
            result.failed.push_back(name);
            continue;
        }
        logInfoLine() << "installed new skin: " << name;
        result.installed.push_back(name);
    }
    return result;
}

std::vector<std::string>
runSkinInstallation(SkinInstallHost& host,
                    const std::function<int(const std::vector<std::string>& names,
                                            const std::vector<InstallTarget>& targets)>& askTarget)
{
    std::vector<std::string> paths;
    if (!host.chooseArchives(&paths))
        return {};
    const SkinExamination examination = examineSkinArchives(paths, host.archives());
    for (const std::string& refused : examination.refused)
        host.showMessage(notASkinMessage(refused), false);
    if (examination.candidates.empty())
        return {};
    std::vector<std::string> names;
    for (const auto& entry : examination.candidates)
        names.push_back(entry.first);
    const std::vector<InstallTarget> targets = offeredInstallTargets(
        [&host](int index, std::string* folder) { return host.dataFolder(index, folder); });
    if (targets.empty())
        return {};
    const int chosen = askTarget(names, targets);
    if (chosen < 0 || static_cast<size_t>(chosen) >= targets.size())
        return {};
    const InstallTarget& target = targets[static_cast<size_t>(chosen)];
    const SkinInstallResult result =
        installSkins(examination.candidates, target, host.archives(), host.files());
    for (const std::string& name : result.installed)
        host.setSkinLocation(name, target.folderIndex);
    for (const std::string& name : result.failed)
        host.showMessage(translate("The skin could not be installed: ") + name, false);
    if (result.failed.empty())
        host.showMessage(translate("Skin files have been installed."), true);
    return result.installed;
}

} // namespace zentor
