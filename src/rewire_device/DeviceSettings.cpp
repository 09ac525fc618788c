/*
 * Looks a key up in the per-user settings file and then the system one, and turns the stored text
 * into a string or an integer. Both typed readers go through readSettingText, which scans the
 * files again on each call, so an edited file takes effect on the next read.
 */
#include "rewire_device/DeviceSettings.h"

#include "platform/paths/XdgPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace zentor::rewire
{

namespace
{

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    // Blank text must stop here, because substr with npos as the start would throw.
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string unescape(const std::string& stored)
{
    std::string text = stored;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size())
        {
            result += text[i];
            continue;
        }
        const char next = text[++i];
        result += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return result;
}

bool readFromFile(const std::string& path, const std::string& key, std::string* value)
{
    // A FIFO or device under the settings' name would block the host.
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return false;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string entry = trim(line);
        if (!entry.empty() && entry.front() == '[')
            return false; // the root entries come before the first group
        // Splitting at the first '=' keeps later ones in the value: a=b=c gives key a and value
        // b=c.
        const size_t equals = entry.find('=');
        if (entry.empty() || entry.front() == '#' || entry.front() == ';' || equals == std::string::npos)
            continue;
        if (trim(entry.substr(0, equals)) == key)
        {
            *value = unescape(trim(entry.substr(equals + 1)));
            return true;
        }
    }
    return false;
}

} // namespace

bool readSettingText(const std::string& key, std::string* value)
{
    const std::string user = platform::xdgConfigHome() + "/ZentorTrunel/ZentorTrunel.conf";
    // A key present but empty in the user file counts as found, so the system file is not asked.
    return readFromFile(user, key, value) ||
           readFromFile("/etc/xdg/ZentorTrunel/ZentorTrunel.conf", key, value);
}

int32_t readSettingInt(const std::string& key)
{
    std::string text;
    if (!readSettingText(key, &text) || text.empty())
        return -1;
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Rejects text without digits, trailing characters as in 12x, and numbers beyond 64 bits.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE)
        return -1;
    // Keeps the low 32 bits, so 4294967295 becomes -1 and 4294967297 becomes 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(number)));
}

std::string readSettingString(const std::string& key)
{
    std::string text;
    return readSettingText(key, &text) ? text : std::string();
}

} // namespace zentor::rewire
