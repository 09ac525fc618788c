/*
 * Reads skins out of zip archives through wxFileSystem and writes files to disk for the installer.
 * An opened archive is only a location prefix ending in "#zip:"; each listing, size query or copy
 * opens the location afresh, so no file stays open between calls. Toolkit messages are silenced
 * during those calls, and failures show only in the results. The zip handler must be registered
 * before the first access, which the constructor of the opener sees to.
 */
#include "gui/dialogs/SkinArchiveZip.h"

#include "foundation/ReplacingFile.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/log.h>
#include <wx/stream.h>

namespace zentor
{

namespace
{

// Cuts a found location down to its last name. "file:/a/x.zip#zip:Dark/" loses its end slash, then
// everything up to the last "/", which leaves "x.zip#zip:Dark", and then everything up to the last
// ":", which gives "Dark". The colon step is needed for entries at the archive's root, which have
// no slash before them.
std::string lastComponent(const wxString& location)
{
    wxString text = location;
    if (text.EndsWith("/"))
        text.RemoveLast();
    return text.AfterLast('/').AfterLast(':').utf8_string();
}

// Holds nothing but the root location, so its listings and reads follow the file on disk at the
// time of each call.
class ZipSkinArchive : public SkinArchive
{
public:
    explicit ZipSkinArchive(const wxString& root) : root(root) {}

    std::vector<std::string> rootFolders() override { return find(root, wxDIR); }

    std::vector<std::string> files(const std::string& folder) override
    {
        return find(locationOf(folder), wxFILE);
    }

    bool declaredSize(const std::string& folder, const std::string& name, uint64_t* size) override
    {
        wxLogNull quiet;
        wxFileSystem system;
        std::unique_ptr<wxFSFile> file(system.OpenFile(locationOf(folder) + wxString::FromUTF8(name)));
        if (!file || !file->GetStream())
            return false;
        const wxFileOffset length = file->GetStream()->GetLength();
        if (length == wxInvalidOffset || length < 0)
            return false;
        *size = uint64_t(length);
        return true;
    }

    SkinCopy copy(const std::string& folder, const std::string& name, std::ostream& out, uint64_t limit,
                  uint64_t* copied) override
    {
        *copied = 0;
        wxLogNull quiet;
        wxFileSystem system;
        std::unique_ptr<wxFSFile> file(system.OpenFile(locationOf(folder) + wxString::FromUTF8(name)));
        if (!file || !file->GetStream())
            return SkinCopy::Unreadable;
        // The stream belongs to the wxFSFile, which therefore has to live until the copy is over.
        wxInputStream* in = file->GetStream();
        char buffer[65536];
        while (!in->Eof())
        {
            in->Read(buffer, sizeof buffer);
            const size_t count = in->LastRead();
            if (count == 0)
                break;
            // Checked before the block is written, so out never receives more than limit bytes.
            // With a limit of 100000 and full blocks, the first 65536 bytes are written; the
            // second block would make 131072, so the copy stops with copied at 65536.
            if (*copied + count > limit)
                return SkinCopy::TooLarge;
            out.write(buffer, static_cast<std::streamsize>(count));
            *copied += count;
            if (!out)
                return SkinCopy::Unreadable;
        }
        // The loop also ends when a read fails and delivers nothing, so the stream's last error
        // decides whether the whole file came through. Reaching the end counts as success.
        const bool whole = in->GetLastError() == wxSTREAM_NO_ERROR || in->GetLastError() == wxSTREAM_EOF;
        return whole ? SkinCopy::Copied : SkinCopy::Unreadable;
    }

private:
    wxString locationOf(const std::string& folder) const
    {
        return folder.empty() ? root : root + wxString::FromUTF8(folder) + "/";
    }

    // Lists one level of the location, folders or files according to kind. The flag given to
    // ChangePathTo marks the location as a folder, so the "*" pattern is applied inside it.
    // Nothing found gives an empty list.
    static std::vector<std::string> find(const wxString& location, int kind)
    {
        // A file that is no archive is refused by the caller, not the toolkit's log.
        wxLogNull quiet;
        wxFileSystem system;
        system.ChangePathTo(location, true);
        std::vector<std::string> names;
        for (wxString found = system.FindFirst("*", kind); !found.empty(); found = system.FindNext())
            names.push_back(lastComponent(found));
        return names;
    }

    wxString root;
};

} // namespace

ZipSkinArchives::ZipSkinArchives()
{
    // The toolkit drops its handlers when it is cleaned up.
    if (!wxFileSystem::HasHandlerForPath("file:skins.zip#zip:skin"))
        wxFileSystem::AddHandler(new wxZipFSHandler);
}

// Checks only that the file exists. The name is turned into a URL first because the file system
// takes locations, not native paths.
std::unique_ptr<SkinArchive> ZipSkinArchives::open(const std::string& path)
{
    const wxString file = wxString::FromUTF8(path);
    if (!wxFileExists(file))
        return nullptr;
    return std::make_unique<ZipSkinArchive>(wxFileSystem::FileNameToURL(wxFileName(file)) + "#zip:");
}

bool DiskSkinFiles::folderExists(const std::string& path)
{
    return wxDirExists(wxString::FromUTF8(path));
}

// Creates the last folder of the path only; its parent must exist already.
bool DiskSkinFiles::makeFolder(const std::string& path)
{
    return wxFileName::Mkdir(wxString::FromUTF8(path), 0777);
}

bool DiskSkinFiles::writeFile(const std::string& path, const std::function<bool(std::ostream&)>& produce)
{
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    // The commit is reached only when produce reports success, so a copy broken off halfway does
    // not replace the existing file.
    if (!produce(file.stream()))
        return false;
    return file.commit();
}

} // namespace zentor
