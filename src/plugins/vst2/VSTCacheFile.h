#pragma once
// The text forms of the VST 2 caches: a cache line holds the eleven fields
// of a VSTCacheEntry, each followed by ";"; a file-list line holds a
// library's path, size and time stamp separated by "," (the comma list) or
// "|" (the bar list). A field holding ";", ",", "|", "%", a carriage return
// or a line feed is written with those characters percent-escaped ("%3B",
// "%2C", "%7C", "%25", "%0D", "%0A"); reading turns exactly these six back
// and keeps every other "%", so lines written without escapes read as they
// always did. Plain functions; any thread.

#include "plugins/vst2/VSTCacheEntry.h"

#include <string>
#include <vector>

namespace zentor
{

std::string escapeCacheField(const std::string& text);
std::string unescapeCacheField(const std::string& text);

// The line of an entry, without its line end.
std::string formatCacheLine(const VSTCacheEntry& entry);
// False for a line that holds no entry (empty, or one of the first seven
// fields without its ";"). A line ending after the eighth field gives no
// I/O configuration; a ninth field other than "1" gives 0, 0, 0.
bool parseCacheLine(const std::string& line, VSTCacheEntry& entry);

// "<path><separator><size><separator><time>", fields escaped.
std::string formatFileListLine(const std::string& path, const std::string& size, const std::string& time,
                               char separator);
// The pieces of a file-list line split at every separator (empty pieces
// kept), unescaped; at least three make an entry.
bool parseFileListLine(const std::string& line, char separator, std::string& path, std::string& size,
                       std::string& time);

} // namespace zentor
