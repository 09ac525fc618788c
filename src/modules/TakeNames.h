#pragma once
// The names of the takes a module writes from its "File" text.

#include <cstdint>
#include <functional>
#include <string>

namespace zentor
{

struct TakeNameParts
{
    std::string base;
    std::string extension;
};

// Split at the last "." of the last path component: the extension is what
// follows it (empty when the text ends in "."), "mid" when there is none.
TakeNameParts splitTakeName(const std::string& file);

// The take number in decimal, at least four digits.
std::string takeNumberText(uint32_t number);

// The file a take is written to. With newFilePerTake: base_NNNN.ext. With
// neverOverwrite, a name that exists gets "_" and the stamp (local date and
// time "%Y-%m-%d_%H-%M-%S") before the extension, and when that exists too
// "_1", "_2" ... after the stamp. exists tells whether a file is there.
std::string takeFileName(const std::string& file, bool newFilePerTake, uint32_t take, bool neverOverwrite,
                         const std::string& stamp, const std::function<bool(const std::string&)>& exists);

// The local date and time as the never-overwrite names carry it.
std::string takeStamp();

} // namespace zentor
