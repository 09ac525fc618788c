#pragma once
// The text forms of the two VST 3 caches. A record line holds the nine
// fields of a VST3ClassRecord, each followed by ";" (path, name, vendor,
// class id, instrument, simple mode, bus flag, inputs, outputs); a file-list
// line holds "<path>|<size>|<time>". Text fields holding ";", "|", "%" or a
// line end are percent-escaped as in the VST 2 caches; lines without
// escapes read as they always did. Plain functions; any thread.

#include "plugins/vst3/VST3ClassRecord.h"

#include <string>

namespace zentor
{

// The line of a record, without its line end.
std::string formatVST3RecordLine(const VST3ClassRecord& record);
// False for a line with fewer than four ";". Fields 5 and 6 are read as
// leading decimal numbers (0 without one) up to the next ";" or the end;
// the bus counts only when field 7 is exactly "1" and followed by ";".
bool parseVST3RecordLine(const std::string& line, VST3ClassRecord& record);

std::string formatVST3FileListLine(const std::string& path, const VST3FileStamp& stamp);
// The pieces at every "|" (empty ones kept); at least three make an entry,
// further pieces are ignored.
bool parseVST3FileListLine(const std::string& line, std::string& path, VST3FileStamp& stamp);

} // namespace zentor
