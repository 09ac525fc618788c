/*
 * Examines zip archives for skins, asks where to put them and unpacks them, with all dialogs,
 * archives and disk access reached through interfaces. Control runs from runSkinInstallation
 * through examineSkinArchives and offeredInstallTargets to installSkins, which writes each
 * candidate with writeSkin. Between examination and installation only names and paths are kept:
 * the archive is opened again for writing, and its file names are checked again. One refused or
 * failed skin does not stop the others.
 */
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

// The file name without its last extension: "a/dark.v2.zip" gives "dark.v2". A dot at the very
// start is no extension, so ".zip" stays as it is rather than becoming empty.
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
    // Only the first root folder is looked at; when there is one, neither further folders nor
    // files at the root count. In the flat layout candidate.folder stays empty, which the archive
    // takes as its root.
    if (!folders.empty())
    {
        candidate.folder = folders.front();
        candidate.name = candidate.folder;
    }
    else
        candidate.name = stem(path);
    // The name becomes a folder under "Skins", so it is checked whether it came from inside the
    // archive or from the archive's own file name.
    if (!isPlainPathComponent(candidate.name))
        return false;
    const std::vector<std::string> files = archive->files(candidate.folder);
    if (!contains(files, "skin") && !contains(files, "SKIN"))
        return false;
    // A single unfit file name refuses the whole archive, before anything is written.
    return std::all_of(files.begin(), files.end(), isPlainPathComponent);
}

} // namespace

bool isPlainPathComponent(const std::string& name)
{
    // The length 3 is given so that the NUL becomes one of the searched characters; without it the
    // string would end before the NUL.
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
        // A fresh candidate for each archive, as examine may fill in part of it before it refuses.
        SkinCandidate candidate;
        if (examine(path, archives, candidate))
            result.candidates[candidate.name] = candidate;
        else
            result.refused.push_back(path);
    }
    return result;
}

// Keeps each folder's own index with it, because unset folders are left out and positions shift.
// If only "All users" and "Network" are set, position 0 of the result has folderIndex 1.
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

namespace
{

// The outcome for one skin. Failed lets the remaining files be tried, while TooLarge ends the skin
// at once.
enum class SkinWrite
{
    Written,
    Failed,
    TooLarge,
};

// The declared sizes first: a skin that says it is too large writes nothing.
bool declaresTooMuch(SkinArchive& archive, const SkinCandidate& candidate)
{
    uint64_t total = 0;
    for (const std::string& file : archive.files(candidate.folder))
    {
        // A file whose size cannot be read is passed over here; the limit given to copy still
        // holds for it.
        uint64_t size = 0;
        if (!archive.declaredSize(candidate.folder, file, &size))
            continue;
        if (size > kMaxSkinFileBytes)
            return true;
        // Sizes equal to a limit are allowed. Five files of 30 MB each pass the 32 MB test, but
        // the total goes from 120 to 150 MB at the fifth and exceeds 128 MB. The sum cannot
        // overflow, since both terms are bounded before the addition.
        total += size;
        if (total > kMaxSkinBytes)
            return true;
    }
    return false;
}

SkinWrite writeSkin(SkinArchive& archive, const SkinCandidate& candidate, const std::string& destination,
                    SkinFileWriter& files)
{
    if (declaresTooMuch(archive, candidate))
        return SkinWrite::TooLarge;
    if (!files.folderExists(destination) && !files.makeFolder(destination))
        return SkinWrite::Failed;
    SkinWrite outcome = SkinWrite::Written;
    uint64_t total = 0;
    for (const std::string& file : archive.files(candidate.folder))
    {
        // The names come from a new listing of the reopened archive, so they are tested again
        // before one is joined to the destination path.
        if (!isPlainPathComponent(file))
        {
            outcome = SkinWrite::Failed;
            continue;
        }
        // The main file is stored in lower case whichever of the two accepted spellings the
        // archive uses.
        const std::string fileName = file == "SKIN" ? "skin" : file;
        // Starts as Unreadable so that a writer that fails before calling the lambda leads to
        // Failed and not to TooLarge.
        SkinCopy copied = SkinCopy::Unreadable;
        const bool written =
            files.writeFile(destination + "/" + fileName,
                            [&](std::ostream& out)
                            {
                                // What is left for the skin caps what a file may take: after 110
                                // MB the next file gets 18 MB instead of 32. As copy writes at
                                // most limit bytes, total never passes kMaxSkinBytes and the
                                // subtraction cannot wrap. Bytes of a copy that failed count too.
                                const uint64_t limit = std::min(kMaxSkinFileBytes, kMaxSkinBytes - total);
                                uint64_t count = 0;
                                copied = archive.copy(candidate.folder, file, out, limit, &count);
                                total += count;
                                return copied == SkinCopy::Copied;
                            });
        // A declaration that lied stops the skin at once.
        if (copied == SkinCopy::TooLarge)
            return SkinWrite::TooLarge;
        // Once set, Failed stays, even if later files are written.
        if (!written)
            outcome = SkinWrite::Failed;
    }
    return outcome;
}

} // namespace

SkinInstallResult installSkins(const std::map<std::string, SkinCandidate>& candidates,
                               const InstallTarget& target, SkinArchiveOpener& archives,
                               SkinFileWriter& files)
{
    SkinInstallResult result;
    for (const auto& [name, candidate] : candidates)
    {
        std::unique_ptr<SkinArchive> archive = archives.open(candidate.archivePath);
        // An archive that can no longer be opened counts as a failed skin. The map key used for
        // the folder is the candidate's name, already checked by examine.
        const SkinWrite outcome =
            archive ? writeSkin(*archive, candidate, target.folder + "/Skins/" + name, files)
                    : SkinWrite::Failed;
        if (outcome == SkinWrite::TooLarge)
        {
            logErrorLine() << "skin not installed, it inflates past " << (kMaxSkinFileBytes >> 20)
                           << " MB a file or " << (kMaxSkinBytes >> 20) << " MB in all: " << name;
            result.tooLarge.push_back(name);
            continue;
        }
        if (outcome == SkinWrite::Failed)
        {
            result.failed.push_back(name);
            continue;
        }
        logInfoLine() << "installed new skin: " << name;
        result.installed.push_back(name);
    }
    return result;
}

// Each early return gives an empty list and leaves the disk untouched: no archives chosen, no
// proper skin among them, no data folder set, or no target picked.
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
    // Covers the -1 of a cancelled question as well as any position past the end, so the indexing
    // below stays within the list.
    if (chosen < 0 || static_cast<size_t>(chosen) >= targets.size())
        return {};
    const InstallTarget& target = targets[static_cast<size_t>(chosen)];
    const SkinInstallResult result =
        installSkins(examination.candidates, target, host.archives(), host.files());
    // The skin service gets the data folder's index, not the position chosen in the list, as the
    // two differ when a folder is not set.
    for (const std::string& name : result.installed)
        host.setSkinLocation(name, target.folderIndex);
    for (const std::string& name : result.failed)
        host.showMessage(translate("The skin could not be installed: ") + name, false);
    for (const std::string& name : result.tooLarge)
        host.showMessage(translate("The skin is too large to be installed: ") + name, false);
    if (result.failed.empty() && result.tooLarge.empty())
        host.showMessage(translate("Skin files have been installed."), true);
    return result.installed;
}

} // namespace zentor
