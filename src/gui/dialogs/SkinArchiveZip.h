#pragma once
// The program's skin archives and skin files: zip archives read through the
// toolkit's virtual file system ("file:<path>#zip:") and inflated a block at
// a time, files written beside their place and renamed over it. GUI thread
// only.

#include "gui/dialogs/SkinInstall.h"

namespace zentor
{

class ZipSkinArchives : public SkinArchiveOpener
{
public:
    // Adds the toolkit's zip handler to its file system unless it has one.
    ZipSkinArchives();
    std::unique_ptr<SkinArchive> open(const std::string& path) override;
};

class DiskSkinFiles : public SkinFileWriter
{
public:
    bool folderExists(const std::string& path) override;
    bool makeFolder(const std::string& path) override;
    bool writeFile(const std::string& path, const std::function<bool(std::ostream&)>& produce) override;
};

} // namespace zentor
