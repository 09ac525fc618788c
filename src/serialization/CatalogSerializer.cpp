/*
 * Moves group catalogs between documents and lists of entries. Both read methods end in one
 * private fetch, which collects the whole answer in a buffer through libcurl, checks result and
 * status, and only then parses it against the schema and appends entries. The cache update goes
 * another way: it parses group files one by one and builds an entry from each group element. Both
 * paths read version texts with the same function, whose defaults cover missing attributes.
 */
#include "serialization/CatalogSerializer.h"

#include "foundation/Download.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/Translation.h"
#include "serialization/DOMElements.h"
#include "serialization/DocumentParser.h"
#include "serialization/LoadPrompt.h"

#include <curl/curl.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zentor
{

namespace
{

// The largest catalog read: a catalog lists a few hundred groups in some
// hundred kilobytes, and it is held in memory.
constexpr uint64_t kMaxCatalogSize = uint64_t(4) << 20;
// The longest a catalog read may take, when "Network.transferTimeout" is unset.
constexpr long kMaxCatalogSeconds = 60;

// Has to equal the schema location that writeCatalog puts in the root element: the entity resolver
// compares names byte for byte and answers any other with an empty input.
constexpr char kCatalogSchemaName[] = "Catalog.xsd";
constexpr char kPatchSchemaName[] = "Trunel.xsd";
constexpr char kGeneratedTypePrefix[] = "com.zentor.groups.";

// Answers the fallback when the setting cannot be read or is below 1. A 0 must not get through:
// libcurl would take it as its own default connect time-out, or as no low-speed check.
long secondsSetting(const char* key, long fallback)
{
    int32_t value = 0;
    if (Prefs::readInt(key, &value) && value >= 1)
        return value;
    return fallback;
}

// Skips leading blanks, then stops at the first character that is no digit: "  12b" gives 12,
// "b12" and an empty text give 0.
uint32_t leadingNumber(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        // Clamped after every digit, so the 64-bit value cannot wrap however long the text is:
        // "4294967296" ends as 4294967295.
        if (value > std::numeric_limits<uint32_t>::max())
            value = std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

std::string transcoded(const XMLCh* text)
{
    std::string out;
    if (text)
        SerializerBase::transcodeToString(text, out);
    return out;
}

std::string versionText(uint32_t major, uint32_t minor)
{
    // Two ten-digit numbers, the point and the terminator take 22 bytes at most.
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u", major, minor);
    return text;
}

// The file's name without folder and extension.
std::string fileStem(const std::string& path)
{
    // The folder goes first, so a dot in a folder name cuts nothing: "/a.b/Pump.v2.xml" gives
    // "Pump.v2".
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Searches the whole document that root belongs to, so root itself can be the answer. The element
// is valid only while that document lives.
const xercesc::DOMElement* firstElementNamed(xercesc::DOMElement* root, const char* name)
{
    if (!root)
        return nullptr;
    XMLCh* tag = xercesc::XMLString::transcode(name);
    xercesc::DOMNodeList* found = root->getOwnerDocument()->getElementsByTagName(tag);
    xercesc::XMLString::release(&tag);
    return found && found->getLength() > 0 ? asElement(found->item(0)) : nullptr;
}

} // namespace

// Works in one pass over value, so the ampersand of a reference just written is not escaped again.
// The arguments must be two different strings, since output grows while value is being read.
void CatalogSerializer::escapeXML(std::string& output, const std::string& value)
{
    output.reserve(output.size() + value.size() + value.size() / 20 + 1);
    for (char byte : value)
    {
        switch (byte)
        {
        case '"':
            output += "&quot;";
            break;
        case '&':
            output += "&amp;";
            break;
        case '<':
            output += "&lt;";
            break;
        case '>':
            output += "&gt;";
            break;
        default:
            output += byte;
            break;
        }
    }
}

// "2.10" gives 2 and 10; "1.2.3" gives 1 and 2, because the second number stops at the next point;
// ".5" gives 0 and 5. The defaults are used together or not at all: with defaults 1 and 0, "3"
// gives 1 and 0.
void CatalogSerializer::parseVersion(const std::string& text, uint32_t defaultMajor, uint32_t defaultMinor,
                                     uint32_t& major, uint32_t& minor)
{
    const size_t point = text.find('.');
    if (point == std::string::npos)
    {
        major = defaultMajor;
        minor = defaultMinor;
        return;
    }
    major = leadingNumber(text.substr(0, point));
    minor = leadingNumber(text.substr(point + 1));
}

bool CatalogSerializer::writeCatalog(const std::vector<CatalogEntry>& entries, const std::string& path)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                       "<Catalog xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xsi:noNamespaceSchemaLocation='Catalog.xsd'>\r\n";
    for (const CatalogEntry& entry : entries)
    {
        uint32_t major = 0;
        uint32_t minor = 0;
        const auto attribute = [&text](const char* name, const std::string& value)
        {
            text += ' ';
            text += name;
            text += "=\"";
            escapeXML(text, value);
            text += '"';
        };
        text += "\t<CatalogEntry";
        attribute("type", entry.type());
        attribute("name", entry.name());
        attribute("displayPath", entry.displayPath());
        attribute("author", entry.author());
        attribute("url", entry.url());
        attribute("email", entry.email());
        // The pair of variables serves twice, so the first version must become text before
        // trunelVersion overwrites it.
        entry.version(major, minor);
        attribute("version", versionText(major, minor));
        entry.trunelVersion(major, minor);
        attribute("trunelVersion", versionText(major, minor));
        text += '>';
        escapeXML(text, entry.description());
        text += "</CatalogEntry>\r\n";
    }
    text += "</Catalog>\r\n";

    if (replaceFileWith(path, text))
        return true;
    logError("CatalogSerializer: could not write " + path + "; the previous file is kept");
    return false;
}

void CatalogSerializer::readCatalog(const std::string& url, std::vector<CatalogEntry>& entries,
                                    bool useSystemProxy)
{
    fetch(url, "http,https", useSystemProxy, entries);
}

void CatalogSerializer::readCatalogFile(const std::string& path, std::vector<CatalogEntry>& entries)
{
    // The transfer would wait for a FIFO's writer or read a device forever.
    if (fileKindOf(path) == FileKind::Special)
        throw CatalogException("Unable to load " + path + "\n" + notRegularFileMessage(path));
    // Every byte but the unreserved ones and "/" as %XX, so a blank, "#" or
    // "?" in a folder name stays part of the path.
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, so that for bytes above 127 the shift by 4 still gives 0 to 15, an index into the
    // digits.
    for (unsigned char byte : path)
    {
        // The test for 0 is needed because strchr also finds the terminator of its string and
        // would let a zero byte pass as plain.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           (byte != 0 && std::strchr("-._~/", byte) != nullptr);
        if (plain)
        {
            url += static_cast<char>(byte);
            continue;
        }
        url += '%';
        url += hex[byte >> 4];
        url += hex[byte & 15];
    }
    fetch(url, "file", false, entries);
}

// The callers differ in the protocols allowed and in the proxy. The document is parsed whole
// before the first entry is appended, so a failed transfer, a refused status or a refused document
// leaves entries unchanged.
void CatalogSerializer::fetch(const std::string& url, const char* protocols, bool useSystemProxy,
                              std::vector<CatalogEntry>& entries)
{
    DownloadBuffer buffer;
    char errorText[CURL_ERROR_SIZE + 1];
    std::memset(errorText, 0, sizeof errorText);

    CURL* transfer = curl_easy_init();
    if (!transfer)
        throw CatalogException("Unable to start a transfer");
    curl_easy_setopt(transfer, CURLOPT_URL, url.c_str());
    curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(transfer, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // Bytes and time bounded as they arrive, whatever the server declares.
    TransferBounds bounds("The catalog", kMaxCatalogSize, TransferBounds::transferSeconds(kMaxCatalogSeconds),
                          appendToDownloadBuffer, &buffer);
    bounds.install(transfer);
    curl_easy_setopt(transfer, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its time-outs, which would act on the whole process.
    curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT, secondsSetting("Network.connectTimeout", 10));
    curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(transfer, CURLOPT_LOW_SPEED_TIME, secondsSetting("Network.lowSpeedTime", 30));
    const std::string proxy = useSystemProxy ? getSystemProxy() : std::string();
    if (!proxy.empty())
    {
        logInfo("Proxy detected: " + proxy);
        curl_easy_setopt(transfer, CURLOPT_PROXY, proxy.c_str());
    }
    else
    {
        // An empty name tells libcurl to use no proxy at all; with the option unset, environment
        // variables such as http_proxy could choose one.
        curl_easy_setopt(transfer, CURLOPT_PROXY, "");
    }
    const CURLcode result = curl_easy_perform(transfer);
    long status = 0;
    // The status belongs to the handle, so it is read before the cleanup frees it.
    curl_easy_getinfo(transfer, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(transfer);
    if (result != CURLE_OK)
    {
        logError("CURLCode: " + std::to_string(static_cast<int>(result)));
        throw CatalogException(bounds.failure().empty() ? std::string(errorText) : bounds.failure());
    }
    // An error page, or a redirect (never followed), is no catalog; a local
    // file has no status.
    if (status != 0 && (status < 200 || status > 299))
    {
        logError("Catalog " + url + ": HTTP status " + std::to_string(status));
        throw CatalogException("Unable to load " + url + "\nHTTP status " + std::to_string(status));
    }

    try
    {
        DocumentParser parser(kCatalogSchemaName);
        // The last argument is only the buffer's id, which error texts in the log show as the
        // file; the real address is added in the catch block below.
        parser.parseBuffer(buffer.data, static_cast<size_t>(buffer.size), "fake");
        xercesc::DOMElement* root = parser.getDocumentElement();
        if (!root)
            return;
        XMLCh* tag = xercesc::XMLString::transcode("CatalogEntry");
        xercesc::DOMNodeList* found = root->getOwnerDocument()->getElementsByTagName(tag);
        xercesc::XMLString::release(&tag);
        // The list is live: its length walks the whole document, and an item
        // before the last one asked for walks again from the start. Taken
        // once and read in order, the entries cost one walk.
        const XMLSize_t count = found ? found->getLength() : 0;
        for (XMLSize_t index = 0; index < count; ++index)
        {
            const xercesc::DOMElement* element = asElement(found->item(index));
            if (!element)
                continue;
            uint32_t major = 0;
            uint32_t minor = 0;
            uint32_t trunelMajor = 0;
            uint32_t trunelMinor = 0;
            // A missing attribute reads as an empty text, which has no point, so such an entry
            // gets version 1.0 and trunelVersion 0.9.
            parseVersion(attributeOf(element, "version"), 1, 0, major, minor);
            parseVersion(attributeOf(element, "trunelVersion"), 0, 9, trunelMajor, trunelMinor);
            // Only the first child's value becomes the description. Without a child, or when the
            // first one is an element, whose node value is null, it is empty.
            const xercesc::DOMNode* child = element->getFirstChild();
            const std::string description = child ? transcoded(child->getNodeValue()) : std::string();
            // Seven arguments are strings, so a wrong order would still compile: name comes before
            // type here, although writeCatalog writes type first.
            entries.emplace_back(attributeOf(element, "name"), attributeOf(element, "type"), description,
                                 attributeOf(element, "email"), attributeOf(element, "author"),
                                 attributeOf(element, "url"), attributeOf(element, "displayPath"), major,
                                 minor, trunelMajor, trunelMinor);
        }
    }
    catch (const DocumentRefused& refused)
    {
        const char* lead =
            refused.cause() == DocumentRefused::Cause::Syntax ? "Unable to parse " : "Unable to load ";
        throw CatalogException(lead + url + "\n" + refused.what());
    }
}

// Both output lists are appended to, not cleared. Each offered entry is judged alone, so a type
// that remote holds twice can be appended twice. One whose installed match is not older goes to
// neither list.
void CatalogSerializer::compareCatalogs(const std::vector<CatalogEntry>& installed,
                                        const std::vector<CatalogEntry>& remote,
                                        std::vector<CatalogEntry>& updates,
                                        std::vector<CatalogEntry>& newGroups)
{
    for (const CatalogEntry& offered : remote)
    {
        const CatalogEntry* match = nullptr;
        for (const CatalogEntry& entry : installed)
        {
            if (entry.type() == offered.type())
            {
                match = &entry;
                break;
            }
        }
        if (!match)
            newGroups.push_back(offered);
        else if (match->olderThan(offered))
            updates.push_back(offered);
    }
}

// Each file gets a parser of its own, so a refused one leaves no parser state to the next. Of
// three paths, one refused and one without a group element, one entry results, and the count tells
// 1.
std::vector<CatalogEntry> CatalogSerializer::updateGroupsCache(const std::set<std::string>& paths,
                                                               bool showProgress, bool showCount)
{
    std::vector<CatalogEntry> result;
    LoadPrompt& prompt = getLoadPrompt();
    if (showProgress)
        prompt.beginProgress(translate("Updating groups cache"),
                             "Processing: ", static_cast<int>(paths.size()));
    int index = 0;
    for (const std::string& path : paths)
    {
        if (showProgress)
            prompt.updateProgress(index, "Processing: " + path);
        // Raised before anything can skip the file, so the progress also moves past files that
        // give no entry.
        ++index;
        const std::string lead = translate("Unable to parse group file") + "\nUnable to parse ";
        try
        {
            DocumentParser parser(kPatchSchemaName);
            parser.parseFile(path);
            // The element goes with the parser at the end of the try block; the entry is built
            // from strings copied out of it before that.
            const xercesc::DOMElement* group = firstElementNamed(parser.getDocumentElement(), "TrunelGroup");
            if (!group)
                continue;
            uint32_t major = 1;
            uint32_t minor = 0;
            parseVersion(attributeOf(group, "version"), 1, 0, major, minor);
            std::string name = attributeOf(group, "displayName");
            std::string type = attributeOf(group, "type");
            // Name and type fall back to the file separately: for "/g/Pump.xml" they become "Pump"
            // and "com.zentor.groups.Pump".
            if (name.empty())
                name = fileStem(path);
            if (type.empty())
                type = kGeneratedTypePrefix + fileStem(path);
            // The path takes the place of the url, while description and email stay empty. The
            // last two numbers give each of these entries the trunelVersion 1.0.
            result.emplace_back(name, type, std::string(), std::string(), attributeOf(group, "author"), path,
                                attributeOf(group, "displayPath"), major, minor, 1, 0);
        }
        catch (const DocumentRefused& refused)
        {
            // Skipped, told and logged once; the next file is read.
            showError(lead + path + "\n" + refused.what());
        }
    }
    if (showProgress)
    {
        prompt.endProgress();
        // The translated text is data: its "%d" is replaced, never used as a format.
        std::string count = translate("%d groups found");
        const size_t mark = count.find("%d");
        if (mark != std::string::npos)
            count.replace(mark, 2, std::to_string(result.size()));
        if (showCount)
            showError(count, true);
        else
            logInfo(count);
    }
    return result;
}

} // namespace zentor
