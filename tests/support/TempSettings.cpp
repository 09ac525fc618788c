/*
 * Points the shared settings store at two paths inside one temporary folder.
 */
#include "support/TempSettings.h"

#include "foundation/Prefs.h"

namespace zentor::test
{

TempSettings::TempSettings()
{
    reopen();
}

// This body runs before the folder member is destroyed, so the store is reopened elsewhere before
// the files are deleted.
TempSettings::~TempSettings()
{
    Prefs::open(SettingsLocation{});
}

std::string TempSettings::userFile() const
{
    return userFolder() + "/" + kSettingsFileName;
}

std::string TempSettings::systemFile() const
{
    return systemFolder() + "/" + kSettingsFileName;
}

void TempSettings::writeSystemFile(const std::string& content)
{
    folder.write(std::string("system/") + kSettingsFileName, content);
    reopen();
}

void TempSettings::reopen()
{
    Prefs::open(SettingsLocation{userFolder(), systemFolder()});
}

} // namespace zentor::test
