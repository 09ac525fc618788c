#include "platform/shell/ShellOpen.h"

#include "platform/process/ProcessSpawn.h"

namespace zentor::platform
{

bool xdgOpen(const std::string& target)
{
    if (target.empty())
        return false;
    // xdg-open takes anything that begins with "-" as an option.
    const std::string argument = target[0] == '-' ? "./" + target : target;
    return spawnDetached("xdg-open", {argument}, true);
}

} // namespace zentor::platform
