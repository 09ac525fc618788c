#pragma once
// Opens the settings store over a fresh user and system folder for its
// lifetime; afterwards a store without files stays installed, so no test
// reads or writes the real per-user settings.

#include "support/TempFolder.h"

#include <string>

namespace zentor::test
{

class TempSettings
{
public:
    TempSettings();
    ~TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    std::string userFolder() const { return folder.path() + "/user"; }
    std::string systemFolder() const { return folder.path() + "/system"; }
    std::string userFile() const;
    std::string systemFile() const;
    // Replaces the system file and opens the store again to read it.
    void writeSystemFile(const std::string& content);
    // Opens the store again over the same folders (what a restart sees).
    void reopen();

private:
    TempFolder folder;
};

} // namespace zentor::test
