#include "foundation/Prefs.h"

#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/SettingsKeys.h"
#include "platform/paths/XdgPaths.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <atomic>
#include <memory>

namespace zentor
{

namespace
{

// The toolkit's file store, in the toolkit's format, but saved through a
// replacing file: its own save removes the old file before the new one is
// renamed into place and never syncs, so a kill at that moment would leave
// no settings at all.
class SettingsStore : public wxFileConfig
{
public:
    SettingsStore(const std::string& localPath, const wxString& local, const wxString& global, long style)
        : wxFileConfig(wxString("ZentorTrunel"), wxString(), local, global, style), localPath(localPath)
    {
        DisableAutoSave();
        // Stored texts come back exactly as written ("$HOME" stays "$HOME").
        SetExpandEnvVars(false);
    }
    // What the toolkit's store saves on destruction, saved the same safe way.
    ~SettingsStore() override { Flush(); }

    bool Flush(bool = false) override
    {
        if (!changed || localPath.empty())
            return true;
        wxMemoryOutputStream text;
        if (!Save(text))
            return false;
        ReplacingFile file(localPath);
        if (!file.isOpen())
            return false;
        const wxStreamBuffer& written = *text.GetOutputStreamBuffer();
        file.stream().write(static_cast<const char*>(written.GetBufferStart()),
                            static_cast<std::streamsize>(text.GetLength()));
        if (!file.commit())
            return false;
        changed = false;
        return true;
    }

    bool RenameEntry(const wxString& oldName, const wxString& newName) override
    {
        return noteChange(wxFileConfig::RenameEntry(oldName, newName));
    }
    bool RenameGroup(const wxString& oldName, const wxString& newName) override
    {
        return noteChange(wxFileConfig::RenameGroup(oldName, newName));
    }
    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
    {
        return noteChange(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
    }
    bool DeleteGroup(const wxString& key) override { return noteChange(wxFileConfig::DeleteGroup(key)); }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        return noteChange(wxFileConfig::DoWriteString(key, value));
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        return noteChange(wxFileConfig::DoWriteLong(key, value));
    }
#if wxUSE_BASE64
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override
    {
        return noteChange(wxFileConfig::DoWriteBinary(key, value));
    }
#endif

private:
    bool noteChange(bool done)
    {
        changed = changed || done;
        return done;
    }

    std::string localPath;
    bool changed = false;
};

// The toolkit's reader checks its own assumptions about a file's lines with
// assertions: a line "=value" (an empty key) fails one. A settings file is
// outside input, so while one is read a failed check is a log line.
class QuietFileChecks
{
public:
    QuietFileChecks() : previous(wxSetAssertHandler(logCheck)) {}
    ~QuietFileChecks() { wxSetAssertHandler(previous); }
    QuietFileChecks(const QuietFileChecks&) = delete;
    QuietFileChecks& operator=(const QuietFileChecks&) = delete;

private:
    static void logCheck(const wxString&, int, const wxString&, const wxString& condition,
                         const wxString& message)
    {
        logError("Settings file line not understood (" + std::string(condition.utf8_str()) + " " +
                 std::string(message.utf8_str()) + ")");
    }
    wxAssertHandler_t previous;
};

SettingsLocation currentLocation;
bool locationChosen = false;
SettingsStore* ourStore = nullptr;
std::atomic<bool> roundBehavior{true};

std::string filePath(const std::string& folder)
{
    return folder.empty() ? std::string() : folder + "/" + kSettingsFileName;
}

wxString toWx(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

std::string fromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// Keys the toolkit would refuse or read as a group path.
bool usableKey(std::string_view key)
{
    return !key.empty() && key.back() != '/';
}

wxConfigBase* store()
{
    if (wxConfigBase* current = wxConfigBase::Get(false))
        return current;
    Prefs::open(locationChosen ? currentLocation : defaultSettingsLocation());
    return wxConfigBase::Get(false);
}

// Whether our store holds a written value that has not reached its file.
bool unsaved = false;

// Puts the store's changes into the per-user file, making its folder when needed.
bool saveStore(wxConfigBase* config)
{
    if (config == ourStore && !currentLocation.userFolder.empty())
        platform::makeFolders(currentLocation.userFolder);
    wxLogNull quiet;
    const bool saved = config->Flush();
    if (config == ourStore)
        unsaved = !saved;
    return saved;
}

} // namespace

SettingsLocation defaultSettingsLocation()
{
    return {platform::xdgConfigHome() + "/ZentorTrunel", "/etc/xdg/ZentorTrunel"};
}

void Prefs::open(const SettingsLocation& location)
{
    close();
    currentLocation = location;
    locationChosen = true;
    // A settings file that is a FIFO or a device is neither read (the read
    // would wait or never end) nor written: this run keeps its settings in
    // memory.
    std::string userFile = filePath(location.userFolder);
    std::string systemFile = filePath(location.systemFolder);
    for (std::string* file : {&userFile, &systemFile})
        if (!file->empty() && !isRegularOrAbsent(*file))
        {
            logError("Settings file not used: " + notRegularFileMessage(*file));
            file->clear();
        }
    // Without a folder the toolkit would make up a file in the home folder.
    // The paths are absolute; the toolkit must not look for its own folders.
    long style = wxCONFIG_USE_RELATIVE_PATH;
    if (!userFile.empty())
        style |= wxCONFIG_USE_LOCAL_FILE;
    if (!systemFile.empty())
        style |= wxCONFIG_USE_GLOBAL_FILE;
    wxLogNull quiet;
    const QuietFileChecks checks;
    auto* config = new SettingsStore(userFile, toWx(userFile), toWx(systemFile), style);
    config->SetRecordDefaults(false);
    ourStore = config;
    delete wxConfigBase::Set(config);
}

void Prefs::close()
{
    if (!ourStore)
        return;
    if (wxConfigBase::Get(false) == ourStore)
        wxConfigBase::Set(nullptr);
    if (unsaved)
        saveStore(ourStore);
    unsaved = false;
    wxLogNull quiet;
    delete ourStore;
    ourStore = nullptr;
}

SettingsLocation Prefs::location()
{
    return locationChosen ? currentLocation : defaultSettingsLocation();
}

std::string Prefs::userFilePath()
{
    return filePath(location().userFolder);
}

std::string Prefs::systemFilePath()
{
    return filePath(location().systemFolder);
}

bool Prefs::readInt(std::string_view key, int32_t* value)
{
    if (!value || !usableKey(key))
        return false;
    long stored = 0;
    if (!store()->Read(toWx(key), &stored))
        return false;
    int32_t narrowed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(stored)));
    if (const SettingRange* range = integerSettingRange(key))
    {
        // Clamped from the stored value, before it is narrowed.
        if (stored < range->lowest)
            narrowed = range->lowest;
        else if (stored > range->highest)
            narrowed = range->highest;
    }
    *value = narrowed;
    return true;
}

bool Prefs::readString(std::string_view key, std::string* value)
{
    if (!value || !usableKey(key))
        return false;
    wxString stored;
    if (!store()->Read(toWx(key), &stored))
        return false;
    *value = fromWx(stored);
    return true;
}

bool Prefs::writeInt(std::string_view key, int32_t value)
{
    if (!usableKey(key))
        return false;
    wxConfigBase* config = store();
    return config->Write(toWx(key), static_cast<long>(value)) && saveStore(config);
}

bool Prefs::writeString(std::string_view key, const std::string& value)
{
    if (!usableKey(key))
        return false;
    wxConfigBase* config = store();
    return config->Write(toWx(key), toWx(value)) && saveStore(config);
}

bool Prefs::flush()
{
    wxConfigBase* config = store();
    if (config == ourStore && !unsaved)
        return true;
    return saveStore(config);
}

bool parameterUsesRoundBehavior()
{
    return roundBehavior.load(std::memory_order_relaxed);
}

void setParameterUsesRoundBehavior(bool on)
{
    roundBehavior.store(on, std::memory_order_relaxed);
}

namespace SettingsFile
{

namespace
{

// A store over one file, read as the file stands now.
std::unique_ptr<SettingsStore> openFile(const std::string& filePath)
{
    wxLogNull quiet;
    if (!isRegularOrAbsent(filePath))
        return std::make_unique<SettingsStore>(std::string(), wxString(), wxString(),
                                               wxCONFIG_USE_RELATIVE_PATH);
    const QuietFileChecks checks;
    return std::make_unique<SettingsStore>(filePath, toWx(filePath), wxString(),
                                           wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH);
}

} // namespace

bool readString(const std::string& filePath, std::string_view key, std::string* value)
{
    if (!value || !usableKey(key) || filePath.empty())
        return false;
    wxString stored;
    if (!openFile(filePath)->Read(toWx(key), &stored))
        return false;
    *value = fromWx(stored);
    return true;
}

bool writeString(const std::string& filePath, std::string_view key, const std::string& value)
{
    if (!usableKey(key) || filePath.empty())
        return false;
    const size_t slash = filePath.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        platform::makeFolders(filePath.substr(0, slash));
    wxLogNull quiet; // outlives the store, whose destructor tries again after a failure
    auto config = openFile(filePath);
    return config->Write(toWx(key), toWx(value)) && config->Flush();
}

} // namespace SettingsFile

} // namespace zentor
