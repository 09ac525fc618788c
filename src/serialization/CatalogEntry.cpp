/*
 * Fills a catalog record once from its constructor, hands out its two version pairs through
 * reference parameters and orders entries by the first pair.
 */
#include "serialization/CatalogEntry.h"

#include <utility>

namespace zentor
{

// The type is the second argument, among seven strings in a row, so the compiler does not notice
// swapped ones.
CatalogEntry::CatalogEntry(std::string name, std::string type, std::string description, std::string email,
                           std::string author, std::string url, std::string displayPath,
                           uint32_t versionMajor, uint32_t versionMinor, uint32_t trunelVersionMajor,
                           uint32_t trunelVersionMinor)
    : nameText(std::move(name)), descriptionText(std::move(description)), emailText(std::move(email)),
      urlText(std::move(url)), authorText(std::move(author)), displayPathText(std::move(displayPath)),
      typeText(std::move(type)), versionMajor(versionMajor), versionMinor(versionMinor),
      trunelVersionMajor(trunelVersionMajor), trunelVersionMinor(trunelVersionMinor)
{
}

void CatalogEntry::version(uint32_t& major, uint32_t& minor) const
{
    major = versionMajor;
    minor = versionMinor;
}

void CatalogEntry::trunelVersion(uint32_t& major, uint32_t& minor) const
{
    major = trunelVersionMajor;
    minor = trunelVersionMinor;
}

// 1.9 is older than 2.0, since minor counts only between equal majors. Equal versions give false,
// and trunelVersion plays no part.
bool CatalogEntry::olderThan(const CatalogEntry& other) const
{
    if (versionMajor != other.versionMajor)
        return versionMajor < other.versionMajor;
    return versionMinor < other.versionMinor;
}

} // namespace zentor
