#pragma once
// Installing skins from zip archives, without the dialogs: which skin an
// archive holds, for which data folders it may be installed and what is
// written where. An archive holds a skin either in the first folder at its
// root ("folder layout", the skin takes the folder's name) or at the root
// itself when it has no folder ("flat layout", the skin takes the archive's
// file name without its extension); either way beside a file "skin" or
// "SKIN" (written "skin"). Only the files of that one level are copied. The
// skin's name and every file name written must be one plain path component,
// so nothing is written outside the target's "Skins" folder. The archives
// and the files go through the interfaces below (SkinArchiveZip.h holds the
// program's). GUI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor
{

// What an archive may write: each file, and one skin's files together.
// Sizes are checked against these before anything is written, as the
// archive declares them, and again as the bytes are inflated.
inline constexpr uint64_t kMaxSkinFileBytes = uint64_t(32) << 20;
inline constexpr uint64_t kMaxSkinBytes = uint64_t(128) << 20;

enum class SkinCopy
{
    Copied,
    Unreadable,
    // More bytes than the limit; what was written is to be discarded.
    TooLarge,
};

// One opened archive.
class SkinArchive
{
public:
    virtual ~SkinArchive() = default;
    // The folders at the root, in the archive's order.
    virtual std::vector<std::string> rootFolders() = 0;
    // The names of the files directly inside the folder ("" the root).
    virtual std::vector<std::string> files(const std::string& folder) = 0;
    // The inflated size the archive declares for the file; false when it
    // cannot be read. The declaration may lie: copy counts the bytes.
    virtual bool declaredSize(const std::string& folder, const std::string& name, uint64_t* size) = 0;
    // Inflates the file into out a block at a time, stopping with TooLarge
    // once more than limit bytes came; copied holds the bytes written.
    virtual SkinCopy copy(const std::string& folder, const std::string& name, std::ostream& out,
                          uint64_t limit, uint64_t* copied) = 0;
};

class SkinArchiveOpener
{
public:
    virtual ~SkinArchiveOpener() = default;
    // Null when the file is no archive that can be read.
    virtual std::unique_ptr<SkinArchive> open(const std::string& path) = 0;
};

class SkinFileWriter
{
public:
    virtual ~SkinFileWriter() = default;
    virtual bool folderExists(const std::string& path) = 0;
    // One level, permission bits 0777.
    virtual bool makeFolder(const std::string& path) = 0;
    // Replaces any file of that name with what produce writes into the
    // stream, written beside it and renamed over it; false, the file as it
    // was, when produce returns false or anything was not written.
    virtual bool writeFile(const std::string& path, const std::function<bool(std::ostream&)>& produce) = 0;
};

// Not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainPathComponent(const std::string& name);

struct SkinCandidate
{
    std::string name;
    std::string archivePath;
    // The folder inside the archive that holds the skin; empty for the flat layout.
    std::string folder;
};

struct SkinExamination
{
    // By name, in byte order; a later archive of the same name replaces an earlier one.
    std::map<std::string, SkinCandidate> candidates;
    // The archives that hold no proper skin, in the order given.
    std::vector<std::string> refused;
};

// The message for a refused archive.
std::string notASkinMessage(const std::string& archivePath);

SkinExamination examineSkinArchives(const std::vector<std::string>& paths, SkinArchiveOpener& archives);

struct InstallTarget
{
    // The data folder's index: 0 "Current user", 1 "All users", 2 "Network".
    int folderIndex = 0;
    std::string label;
    std::string folder;
};

// The data folders that are set, in index order, labels translated.
std::vector<InstallTarget>
offeredInstallTargets(const std::function<bool(int index, std::string* folder)>& dataFolder);

struct SkinInstallResult
{
    std::vector<std::string> installed;
    // Skins of which a folder or a file could not be written.
    std::vector<std::string> failed;
    // Skins with a file above kMaxSkinFileBytes or above kMaxSkinBytes in all.
    std::vector<std::string> tooLarge;
};

// Unpacks every candidate into <target>/Skins/<name>; the installed ones are
// then to be made known to the skin service under the target's index.
SkinInstallResult installSkins(const std::map<std::string, SkinCandidate>& candidates,
                               const InstallTarget& target, SkinArchiveOpener& archives,
                               SkinFileWriter& files);

// What the "Install skins" button reaches outside the page.
class SkinInstallHost
{
public:
    virtual ~SkinInstallHost() = default;
    // The file dialog for zip files, several allowed; false when cancelled.
    virtual bool chooseArchives(std::vector<std::string>* paths) = 0;
    // The application's message routine (an error is logged too).
    virtual void showMessage(const std::string& text, bool information) = 0;
    virtual bool dataFolder(int index, std::string* folder) = 0;
    // Makes the installed skin known to the skin service under that folder.
    virtual void setSkinLocation(const std::string& name, int folderIndex) = 0;
    virtual SkinArchiveOpener& archives() = 0;
    virtual SkinFileWriter& files() = 0;
};

// The whole installation: archives chosen, examined (a message for each
// refused one), the target asked for (the position among the offered
// targets, -1 when cancelled), the skins written and made known; a message
// names each skin that could not be written or was too large, and "Skin
// files have been installed." follows only when all were. Returns the installed names.
std::vector<std::string>
runSkinInstallation(SkinInstallHost& host,
                    const std::function<int(const std::vector<std::string>& names,
                                            const std::vector<InstallTarget>& targets)>& askTarget);

} // namespace zentor
