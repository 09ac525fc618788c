/*
 * Reads "name = value" lines into one file-local map and answers lookups from it by exact name.
 * The default path is built from the running program's path and a stored setting, then goes
 * through the same loader as an explicit path. The map has no lock, so loading and clearing must
 * not overlap with lookups.
 */
#include "foundation/StartupOptions.h"

#include "foundation/Prefs.h"
#include "foundation/RegularFile.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "platform/paths/ProgramFile.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>

namespace zentor
{

namespace
{

std::map<std::string, std::string> options;

} // namespace

std::string startupOptionsFilePath()
{
    const std::string program = platform::programFilePath();
    const size_t slash = program.find_last_of('/');
    if (program.empty() || slash == std::string::npos)
        return {};
    // The program folder: the setting when something wrote it, else the
    // folder the running program lies in.
    std::string folder;
    Prefs::readString(SettingsKeys::Application_baseDir_x64, &folder);
    if (folder.empty())
        folder = program.substr(0, slash);
    // With no folder set, /opt/app/tool gives /opt/app/tool.ini.
    return folder + "/" + program.substr(slash + 1) + ".ini";
}

bool loadStartupOptions()
{
    const std::string path = startupOptionsFilePath();
    return !path.empty() && loadStartupOptionsFile(path);
}

bool loadStartupOptionsFile(const std::string& path)
{
    std::ifstream in;
    openRegularInput(in, path);
    if (!in)
        return false;
    // Line ends LF, CRLF or CR alike.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The LF of a CRLF pair is skipped here; otherwise it would count as one more, empty line.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;

        // Tested before trimming, so a "#" after leading blanks does not make a comment.
        if (line.empty() || line[0] == '#')
            continue;
        // The first "=" divides the line: "a = b=c" stores "b=c" under "a".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Loading adds to what the store already holds; names absent from this file keep their
        // earlier values.
        options[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return true;
}

bool getStartupOptionInt(const std::string& name, int* value)
{
    auto found = options.find(name);
    if (found == options.end() || !value)
        return false;
    // Parsing stops at the first non-digit, so "12ms" gives 12. The clamp comes before the cast to
    // int, which would otherwise change the number.
    long number = std::strtol(found->second.c_str(), nullptr, 10);
    if (number > INT_MAX)
        number = INT_MAX;
    else if (number < INT_MIN)
        number = INT_MIN;
    *value = static_cast<int>(number);
    return true;
}

bool getStartupOptionString(const std::string& name, std::string* value)
{
    auto found = options.find(name);
    if (found == options.end() || !value)
        return false;
    *value = found->second;
    return true;
}

void clearStartupOptions()
{
    options.clear();
}

} // namespace zentor
