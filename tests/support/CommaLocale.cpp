/*
 * Holds the process in a German locale for the life of an object and then restores the former one.
 * The constructor tries the installed locale first, then builds one, points LOCPATH at it and
 * tries again. The locale is shared by the whole process, and LOCPATH stays set once it has been
 * changed.
 */
#include "support/CommaLocale.h"
#include "support/BuildPaths.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zentor::test
{

namespace
{

constexpr const char* kName = "de_DE.UTF-8";

bool commaInEffect()
{
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

bool trySet()
{
    return std::setlocale(LC_ALL, kName) && commaInEffect();
}

// Builds the locale under <build>/locales; parallel test processes race
// safely: each builds in a folder of its own and renames it into place.
void buildLocale(const std::string& root)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::create_directories(root, ignored);
    if (fs::exists(root + "/" + kName))
        return;
    std::string scratch = root + "/build-XXXXXX";
    // mkdtemp writes the unique name over the X characters in place, so scratch then names the new
    // folder.
    if (!mkdtemp(scratch.data()))
        return;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + scratch + "/" + kName + "' >/dev/null 2>&1";
    // Renaming onto a folder that already has content fails, so a process that comes second keeps
    // the first one's locale and removes its own copy.
    if (std::system(command.c_str()) == 0)
        fs::rename(scratch + "/" + kName, root + "/" + kName, ignored);
    fs::remove_all(scratch, ignored);
}

} // namespace

CommaLocale::CommaLocale()
{
    // A null locale only queries. The text is copied because later setlocale calls may overwrite
    // it.
    if (const char* current = std::setlocale(LC_ALL, nullptr))
        saved = current;
    if (trySet())
    {
        active = true;
        return;
    }
    const std::string root = std::string(TRUNEL_TEST_BINARY_DIR) + "/locales";
    buildLocale(root);
    setenv("LOCPATH", root.c_str(), 1);
    active = trySet();
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_ALL, saved.empty() ? "C" : saved.c_str());
}

} // namespace zentor::test
