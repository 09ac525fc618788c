/*
 * Asks three sources in turn and returns the first name found.
 */
#include "canvas/commands/LoginName.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace zentor::canvas
{

std::string loginName()
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // The size doubles after each ERANGE, from 1024 to 2048 and on up to 1 MiB; another outcome
    // ends the search here.
    for (size_t size = suggested > 0 ? static_cast<size_t>(suggested) : 1024; size <= (1u << 20); size *= 2)
    {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        const int failed = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (failed == ERANGE)
            continue;
        // pw_name points into buffer, so the returned string is copied before the buffer goes.
        if (!failed && found && found->pw_name && *found->pw_name)
            return found->pw_name;
        break;
    }

    char name[256] = {};
    if (getlogin_r(name, sizeof name) == 0 && name[0])
        return name;

    const char* user = std::getenv("USER");
    return user ? user : "";
}

} // namespace zentor::canvas
