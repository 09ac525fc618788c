#pragma once
// Downloads one group of the online catalog into the per-user groups folder
// and installs it through the group factory.
//
// The address is the entry's url when it begins with "http://" or
// "https://", else the catalog's folder address followed by the url. The file
// name, the address's last "/" part, must be one plain name (not empty, "."
// or "..", no "/", "\" or NUL) and is written only in the per-user groups
// folder, never through a symlink. The bytes go to a temporary file there
// that replaces the target only after a complete transfer with a 2xx status,
// so an error page, a failure or a cancel leaves the installed group as it
// was. Only http and https are fetched, and no redirect is followed: a 3xx
// answer is refused by its status. The transfer is bounded as it arrives, by
// the largest document a read accepts and by the seconds of the setting
// "Network.transferTimeout" (300 when unset); past a bound it ends with a
// message that names it and the temporary file is removed. GUI thread; the
// transfer blocks it, showing progress through the load prompt.

#include "serialization/CatalogEntry.h"

#include <string>

namespace zentor
{

// The address of a catalog up to its last "/", with "/" appended.
std::string catalogFolderAddress(const std::string& catalogAddress);

// Whether the name can be a file in the groups folder as it stands.
bool isPlainFileName(const std::string& name);

class GroupDownload
{
public:
    // catalogFolder: the folder address of the catalog the entry came from;
    // groupsFolder: the per-user groups folder.
    GroupDownload(std::string catalogFolder, std::string groupsFolder);

    // Downloads and installs the entry; installed receives the factory's
    // record. False, after telling the user or the log, when it did not.
    bool download(const CatalogEntry& entry, CatalogEntry& installed);

    // The local path a download of the entry writes; empty when its name is refused.
    std::string localPath(const CatalogEntry& entry) const;

private:
    std::string addressOf(const CatalogEntry& entry) const;

    std::string catalogFolder;
    std::string groupsFolder;
};

} // namespace zentor
