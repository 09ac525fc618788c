#pragma once
// One saved group as a catalog lists it: the online catalog offers it for
// download, the group factory's "groups.cache" records it as installed.
// A plain value, copied whole.

#include <cstdint>
#include <string>

namespace zentor
{

class CatalogEntry
{
public:
    CatalogEntry() = default;
    CatalogEntry(std::string name, std::string type, std::string description, std::string email,
                 std::string author, std::string url, std::string displayPath, uint32_t versionMajor,
                 uint32_t versionMinor, uint32_t trunelVersionMajor, uint32_t trunelVersionMinor);

    const std::string& name() const { return nameText; }
    const std::string& description() const { return descriptionText; }
    const std::string& email() const { return emailText; }
    // Remote: the download address, absolute or relative to the catalog's
    // folder. Installed: the group file's full path.
    const std::string& url() const { return urlText; }
    const std::string& author() const { return authorText; }
    // Palette levels joined by the two characters "\t".
    const std::string& displayPath() const { return displayPathText; }
    // Remote and installed entries are matched by type alone.
    const std::string& type() const { return typeText; }
    void version(uint32_t& major, uint32_t& minor) const;
    void trunelVersion(uint32_t& major, uint32_t& minor) const;

    // Whether this entry's version is below the other's (major, then minor).
    bool olderThan(const CatalogEntry& other) const;

private:
    std::string nameText;
    std::string descriptionText;
    std::string emailText;
    std::string urlText;
    std::string authorText;
    std::string displayPathText;
    std::string typeText;
    uint32_t versionMajor = 1;
    uint32_t versionMinor = 0;
    uint32_t trunelVersionMajor = 1;
    uint32_t trunelVersionMinor = 0;
};

} // namespace zentor
