/*
 * Turns cache entries and file-list rows into single text lines and reads them back. Both
 * directions go through the same escaping with the same character set, so a separator inside a
 * value cannot be taken for the end of a field. The parsers cut a line at the raw separators first
 * and unescape each piece afterwards; the other way round, an escaped ";" would split its field.
 * They report an unusable line with false and then leave the caller's outputs as they were.
 */
#include "plugins/vst2/VSTCacheFile.h"

#include "plugins/CacheFieldEscapes.h"

#include <cstdlib>

namespace zentor
{
namespace
{

// The characters a field writes escaped.
constexpr char kEscaped[] = "%;,|\r\n";

// The text up to the next ";" from position; false when there is none.
bool takeField(const std::string& line, size_t& position, std::string& field)
{
    // The ";" is required, so text after the last one is not a field here. On false neither
    // position nor field has changed.
    const size_t end = line.find(';', position);
    if (end == std::string::npos)
        return false;
    field = unescapeCacheField(line.substr(position, end - position));
    position = end + 1;
    return true;
}

} // namespace

bool VSTCacheEntry::operator==(const VSTCacheEntry& other) const
{
    return libraryPath == other.libraryPath && fileName == other.fileName && pluginName == other.pluginName &&
           vendor == other.vendor && subFolder == other.subFolder && identifier == other.identifier &&
           idCode == other.idCode && isSynth == other.isSynth && hasIOConfig == other.hasIOConfig &&
           numIns == other.numIns && numOuts == other.numOuts;
}

std::string escapeCacheField(const std::string& text)
{
    return escapeCacheCharacters(text, kEscaped);
}

std::string unescapeCacheField(const std::string& text)
{
    return unescapeCacheCharacters(text, kEscaped);
}

std::string formatCacheLine(const VSTCacheEntry& entry)
{
    // The order of the fields here must stay that of parseCacheLine, which tells them apart by
    // position alone.
    std::string line;
    for (const std::string* field : {&entry.libraryPath, &entry.fileName, &entry.pluginName, &entry.vendor,
                                     &entry.subFolder, &entry.identifier, &entry.idCode})
    {
        line += escapeCacheField(*field);
        line += ';';
    }
    line += entry.isSynth ? "1;" : "0;";
    line += std::to_string(entry.hasIOConfig) + ';';
    line += std::to_string(entry.numIns) + ';';
    line += std::to_string(entry.numOuts) + ';';
    return line;
}

bool parseCacheLine(const std::string& line, VSTCacheEntry& entry)
{
    if (line.empty())
        return false;
    // Filled in place of entry, so that a line failing at a later field leaves no half-read values
    // with the caller.
    VSTCacheEntry read;
    size_t position = 0;
    for (std::string* field : {&read.libraryPath, &read.fileName, &read.pluginName, &read.vendor,
                               &read.subFolder, &read.identifier, &read.idCode})
        if (!takeField(line, position, *field))
            return false;
    // The eighth field may end the line without a ";", and then the rest of the line is taken.
    // Anything other than "1", an empty rest included, reads as not a synth.
    const size_t synthEnd = line.find(';', position);
    read.isSynth =
        line.substr(position, synthEnd == std::string::npos ? std::string::npos : synthEnd - position) == "1";
    if (synthEnd != std::string::npos)
    {
        position = synthEnd + 1;
        std::string ioField;
        if (takeField(line, position, ioField) && ioField == "1")
        {
            read.hasIOConfig = 1;
            // strtol stops at the ";" by itself, so the number needs no cutting out, and text
            // without digits gives 0. A line ending in "1;1;2;4;" reads as a synth with
            // hasIOConfig 1, numIns 2 and numOuts 4.
            read.numIns = int32_t(std::strtol(line.c_str() + position, nullptr, 10));
            const size_t insEnd = line.find(';', position);
            if (insEnd != std::string::npos)
                read.numOuts = int32_t(std::strtol(line.c_str() + insEnd + 1, nullptr, 10));
        }
    }
    entry = read;
    return true;
}

std::string formatFileListLine(const std::string& path, const std::string& size, const std::string& time,
                               char separator)
{
    return escapeCacheField(path) + separator + escapeCacheField(size) + separator + escapeCacheField(time);
}

bool parseFileListLine(const std::string& line, char separator, std::string& path, std::string& size,
                       std::string& time)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = line.find(separator, start);
        pieces.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // A separator at the very end leaves no piece after it.
    if (!line.empty() && line.back() == separator)
        pieces.pop_back();
    // Pieces after the third are ignored. With "|", "a||20" is accepted with an empty size, while
    // "a|10|" has lost its empty last piece and fails with two.
    if (pieces.size() < 3)
        return false;
    path = unescapeCacheField(pieces[0]);
    size = unescapeCacheField(pieces[1]);
    time = unescapeCacheField(pieces[2]);
    return true;
}

} // namespace zentor
