/*
 * Writes class records and file stamps as single text lines and reads them back. Writers escape
 * each text field before adding separators, and readers split first and unescape each piece
 * afterwards, so a separator inside a name does not end its field. Both readers collect into
 * locals and touch the caller's objects only once the line is accepted.
 */
#include "plugins/vst3/VST3CacheFile.h"

#include "plugins/CacheFieldEscapes.h"

#include <cstdlib>

namespace zentor
{
namespace
{

// The characters a text field writes escaped.
constexpr char kEscaped[] = "%;|\r\n";

std::string escapeField(const std::string& text)
{
    return escapeCacheCharacters(text, kEscaped);
}

std::string unescapeField(const std::string& text)
{
    return unescapeCacheCharacters(text, kEscaped);
}

// The text from position up to the next ";" (or the end); position moves
// past that ";". False when no ";" followed.
bool takeUpTo(const std::string& line, size_t& position, std::string& field)
{
    // Without a ";" the field gets the rest of the line and position stays, so another call reads
    // the same text again. Position is at most the line's length, which substr accepts.
    const size_t end = line.find(';', position);
    field = line.substr(position, end == std::string::npos ? std::string::npos : end - position);
    if (end == std::string::npos)
        return false;
    position = end + 1;
    return true;
}

int32_t leadingNumber(const std::string& text)
{
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

std::string formatVST3RecordLine(const VST3ClassRecord& record)
{
    std::string line;
    for (const std::string* field : {&record.libraryPath, &record.className, &record.vendor, &record.classId})
        line += escapeField(*field) + ';';
    // An instrument with simple mode off, two inputs and four outputs ends in "1;0;1;2;4;". The
    // last ";" belongs to the form too.
    line += std::to_string(record.isInstrument) + ';';
    line += std::to_string(record.simpleMode) + ';';
    line += std::to_string(record.hasBusConfig) + ';';
    line += std::to_string(record.inputCount) + ';';
    line += std::to_string(record.outputCount) + ';';
    return line;
}

bool parseVST3RecordLine(const std::string& line, VST3ClassRecord& record)
{
    VST3ClassRecord read;
    size_t position = 0;
    for (std::string* field : {&read.libraryPath, &read.className, &read.vendor, &read.classId})
    {
        std::string raw;
        if (!takeUpTo(line, position, raw))
            return false;
        *field = unescapeField(raw);
    }
    std::string field;
    // Without a ";" after it, field 5 is read again as field 6.
    const size_t fifth = position;
    const bool moreAfterFifth = takeUpTo(line, position, field);
    read.isInstrument = leadingNumber(field);
    if (!moreAfterFifth)
        position = fifth;
    // For "a;b;c;d;1" this reads the "1" a second time, so isInstrument and simpleMode both become
    // 1.
    const bool moreAfterSixth = takeUpTo(line, position, field);
    read.simpleMode = leadingNumber(field);
    // If any of these tests fails, the bus fields keep the values a new VST3ClassRecord starts
    // with.
    if (moreAfterSixth && takeUpTo(line, position, field) && field == "1")
    {
        read.hasBusConfig = 1;
        takeUpTo(line, position, field);
        read.inputCount = leadingNumber(field);
        takeUpTo(line, position, field);
        read.outputCount = leadingNumber(field);
    }
    // The whole record is replaced, so nothing the caller had in it survives for fields the line
    // lacks.
    record = read;
    return true;
}

std::string formatVST3FileListLine(const std::string& path, const VST3FileStamp& stamp)
{
    return escapeField(path) + '|' + escapeField(stamp.sizeText) + '|' + escapeField(stamp.timeText);
}

bool parseVST3FileListLine(const std::string& line, std::string& path, VST3FileStamp& stamp)
{
    std::string pieces[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i)
    {
        // A start equal to the length is still valid: "/a|5|" has an empty third piece. One past
        // the length means that no piece is left.
        if (start > line.size())
            return false;
        const size_t end = line.find('|', start);
        if (end == std::string::npos && i < 2)
            return false;
        pieces[i] = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? line.size() + 1 : end + 1;
    }
    path = unescapeField(pieces[0]);
    stamp.sizeText = unescapeField(pieces[1]);
    stamp.timeText = unescapeField(pieces[2]);
    return true;
}

} // namespace zentor
