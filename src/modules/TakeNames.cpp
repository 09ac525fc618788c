/*
 * Turns a File text into the name a take is written to: the extension is split off, then a take
 * number and, if the name is taken, a stamp and a counter go in before it. Nothing is created or
 * reserved here.
 */
#include "modules/TakeNames.h"

#include <cstdio>
#include <ctime>

namespace zentor
{

TakeNameParts splitTakeName(const std::string& file)
{
    const size_t slash = file.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {file, "mid"};
    return {file.substr(0, dot), file.substr(dot + 1)};
}

std::string takeNumberText(uint32_t number)
{
    // Room for the ten digits of the largest uint32_t and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%04u", unsigned(number));
    return text;
}

std::string takeFileName(const std::string& file, bool newFilePerTake, uint32_t take, bool neverOverwrite,
                         const std::string& stamp, const std::function<bool(const std::string&)>& exists)
{
    const TakeNameParts parts = splitTakeName(file);
    const std::string numbered = newFilePerTake ? parts.base + "_" + takeNumberText(take) : parts.base;
    // "song.mid" with take 7 gives "song_0007.mid"; without numbering the text stays as typed, so
    // "song" gains no ".mid" here.
    const std::string name = newFilePerTake ? numbered + "." + parts.extension : file;
    if (!neverOverwrite || !exists(name))
        return name;
    const std::string stamped = numbered + "_" + stamp;
    std::string candidate = stamped + "." + parts.extension;
    for (uint32_t n = 1; exists(candidate); ++n)
        candidate = stamped + "_" + std::to_string(n) + "." + parts.extension;
    return candidate;
}

std::string takeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

} // namespace zentor
