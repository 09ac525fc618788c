#pragma once
// The group catalog document: one format for the online catalog of groups
// and for the group factory's "groups.cache". Writes a list of entries,
// reads one from an address (libcurl, then the validating parser over
// "Catalog.xsd"), compares a remote list with the installed one and reads
// the headers of group files into entries.
//
// Remote reads accept only http and https and follow no redirect; an answer
// whose status is not 2xx (a redirect, an error page) is refused with its
// status. They run with the connect and low-speed time-outs of the settings
// "Network.connectTimeout" and "Network.lowSpeedTime" (seconds; 10 and 30
// when unset or below 1), TLS verification on, and bounded as they arrive:
// at most 4 MiB and the seconds of "Network.transferTimeout" (60 when
// unset). Only readCatalogFile reads a local file. Every serializer is made
// for one call. GUI thread.

#include "serialization/CatalogEntry.h"
#include "serialization/SerializerBase.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor
{

class CatalogException : public std::runtime_error
{
public:
    explicit CatalogException(const std::string& message) : std::runtime_error(message) {}
};

class CatalogSerializer : public SerializerBase
{
public:
    // Replaces the file's content with the list as a catalog document
    // (ISO-8859-1, CR LF). A failed write is logged, keeps the old file
    // whole and answers false.
    bool writeCatalog(const std::vector<CatalogEntry>& entries, const std::string& path);

    // Fetches the document at an http or https address and appends one
    // entry per CatalogEntry element. Throws CatalogException on every
    // failure; entries appended before it stay.
    void readCatalog(const std::string& url, std::vector<CatalogEntry>& entries, bool useSystemProxy);
    // The same for a local file, read as "file://" and the path, no proxy.
    void readCatalogFile(const std::string& path, std::vector<CatalogEntry>& entries);

    // Appends each remote entry to newGroups when no installed entry has its
    // type, or to updates when the first installed entry of its type is older.
    static void compareCatalogs(const std::vector<CatalogEntry>& installed,
                                const std::vector<CatalogEntry>& remote, std::vector<CatalogEntry>& updates,
                                std::vector<CatalogEntry>& newGroups);

    // One entry for each group file that holds a group, in the set's order.
    // A file that cannot be read is skipped, told (showError, logged once)
    // with its path and the reason; the next file is read.
    // showProgress runs a progress dialog and then tells the count: shown
    // with showCount, logged otherwise.
    std::vector<CatalogEntry> updateGroupsCache(const std::set<std::string>& paths, bool showProgress,
                                                bool showCount);

    // Appends value with '"', '&', '<' and '>' as references.
    static void escapeXML(std::string& output, const std::string& value);

    // A version text: the numbers before and after the first '.', each
    // reading leading digits only (blanks skipped, none gives 0); without a
    // '.' the defaults.
    static void parseVersion(const std::string& text, uint32_t defaultMajor, uint32_t defaultMinor,
                             uint32_t& major, uint32_t& minor);

private:
    void fetch(const std::string& url, const char* protocols, bool useSystemProxy,
               std::vector<CatalogEntry>& entries);
};

} // namespace zentor
