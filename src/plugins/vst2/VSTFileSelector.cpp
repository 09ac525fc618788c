/*
 * Runs the modal file and folder dialogs for a plug-in's request record and writes the result back
 * into that record. Text the host allocates is entered in a map keyed by the record's address, and
 * closing or reopening the record looks it up there, compares pointers and frees it. A buffer
 * supplied by the plug-in is filled but never entered in the map. The map has no lock, so opening
 * and closing both turn away callers that are not on the GUI thread.
 */
#include "plugins/vst2/VSTFileSelector.h"

#include "platform/dialogs/FileDialogHost.h"
#include "platform/threads/PlatformThread.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace zentor
{
namespace
{

// Zero means that no thread has been noted yet. Relaxed order is enough because the id publishes
// no other data.
std::atomic<uint32_t> selectorThread{0};

// What the host allocated for one record: GUI thread only.
struct Allocation
{
    char* path = nullptr;
    char** paths = nullptr;
    // Counts the filled entries of paths, so release() never deletes a slot that was not written.
    int32_t pathCount = 0;
};
std::map<const VstFileSelect*, Allocation> allocations;

// A field may be filled to its last byte without a terminator, so the scan stops at room.
std::string fieldText(const char* field, size_t room)
{
    return std::string(field, strnlen(field, room));
}

// Null, empty, missing and non-folder paths all give false; stat follows symbolic links.
bool isFolder(const char* path)
{
    struct stat status = {};
    return path && *path && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Allocated with new[], terminator included, to match the delete[] in release().
char* newText(const std::string& text)
{
    char* made = new char[text.size() + 1];
    std::memcpy(made, text.c_str(), text.size() + 1);
    return made;
}

void release(Allocation& allocation)
{
    delete[] allocation.path;
    for (int32_t i = 0; i < allocation.pathCount; ++i)
        delete[] allocation.paths[i];
    delete[] allocation.paths;
    // Back to nulls and a zero count, so a second release would free nothing.
    allocation = Allocation();
}

// The chosen path into the record: a host text when the plug-in gave no
// buffer, else as much as its buffer holds. False when nothing fits.
bool returnPath(VstFileSelect* request, const std::string& path)
{
    if (!request->returnPath)
    {
        Allocation& allocation = allocations[request];
        allocation.path = newText(path);
        request->returnPath = allocation.path;
        request->sizeReturnPath = int32_t(path.size());
        request->nbReturnPath = 1;
        return true;
    }
    if (request->sizeReturnPath <= 0)
        return false;
    // One byte is kept for the terminator. With a size of 8, "/tmp/abcdef" is cut to the seven
    // characters "/tmp/ab" and the zero goes to index 7.
    const size_t room = size_t(request->sizeReturnPath) - 1;
    const size_t length = std::min(path.size(), room);
    std::memcpy(request->returnPath, path.data(), length);
    request->returnPath[length] = 0;
    request->nbReturnPath = 1;
    return true;
}

} // namespace

std::string vstFileFilter(const VstFileSelect& request)
{
    std::string filter;
    // A null type list or a count of zero or less gives an empty filter. The types "Wave"/"wav"
    // and "AIFF"/"aif" give "Wave (*.wav)|*.wav|AIFF (*.aif)|*.aif".
    for (int32_t i = 0; request.fileTypes && i < request.nbFileTypes; ++i)
    {
        const VstFileType& type = request.fileTypes[i];
        const std::string extension = fieldText(type.dosType, sizeof type.dosType);
        if (!filter.empty())
            filter += '|';
        filter += fieldText(type.name, sizeof type.name) + " (*." + extension + ")|*." + extension;
    }
    return filter;
}

intptr_t openVstFileSelector(VstFileSelect* request, bool onGuiThread)
{
    if (!request || !onGuiThread)
        return 0;
    const int32_t command = request->command;
    if (command < kVstFileLoad || command > kVstDirectorySelect)
        return 0;
    // A record opened again: what it held from the host goes first.
    auto held = allocations.find(request);
    if (held != allocations.end())
    {
        // Cleared only while it still is the host's pointer; a buffer the plug-in has put there
        // since stays in use for this request.
        if (request->returnPath == held->second.path)
            request->returnPath = nullptr;
        if (request->returnMultiplePaths == held->second.paths)
            request->returnMultiplePaths = nullptr;
        release(held->second);
        allocations.erase(held);
    }
    // A buffer of no size can take no path: no dialog.
    if (command != kVstMultipleFilesLoad && request->returnPath && request->sizeReturnPath <= 0)
        return 0;
    const std::string title = fieldText(request->title, sizeof request->title);
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!dialogs)
        return 0;
    if (command == kVstDirectorySelect)
    {
        std::string folder;
        if (!dialogs->chooseFolder(title, &folder))
            return 0;
        return returnPath(request, folder) ? 1 : 0;
    }
    platform::FileDialogHost::FileRequest dialog;
    dialog.dialog = command == kVstFileSave            ? platform::FileDialogHost::FileDialog::Save
                    : command == kVstMultipleFilesLoad ? platform::FileDialogHost::FileDialog::OpenSeveral
                                                       : platform::FileDialogHost::FileDialog::Open;
    dialog.title = title;
    // An initial path that is not an existing folder is dropped, and the dialog gets no start
    // folder.
    if (isFolder(request->initialPath))
        dialog.folder = request->initialPath;
    dialog.filter = vstFileFilter(*request);
    std::vector<std::string> chosen;
    if (!dialogs->chooseFiles(dialog, &chosen) || chosen.empty())
        return 0;
    if (command != kVstMultipleFilesLoad)
        return returnPath(request, chosen.front()) ? 1 : 0;
    // The entry made earlier for this record is already erased, so this one starts empty and no
    // older text is lost.
    Allocation& allocation = allocations[request];
    allocation.paths = new char*[chosen.size()];
    for (const std::string& path : chosen)
        allocation.paths[allocation.pathCount++] = newText(path);
    request->returnMultiplePaths = allocation.paths;
    request->nbReturnPath = allocation.pathCount;
    return 1;
}

intptr_t closeVstFileSelector(VstFileSelect* request, bool onGuiThread)
{
    if (!onGuiThread)
        return 0;
    auto held = allocations.find(request);
    // A record without host memory, or one already closed, counts as closed. The lookup uses just
    // the address, so nothing is read through request here.
    if (held == allocations.end())
        return 1;
    // The record no longer points at what is freed.
    if (request->returnPath == held->second.path)
        request->returnPath = nullptr;
    if (request->returnMultiplePaths == held->second.paths)
    {
        request->returnMultiplePaths = nullptr;
        request->nbReturnPath = 0;
    }
    release(held->second);
    allocations.erase(held);
    return 1;
}

void noteVstGuiThread()
{
    selectorThread.store(platform::currentThreadId(), std::memory_order_relaxed);
}

// Until noteVstGuiThread() has run, this is false on every thread.
bool isVstGuiThread()
{
    const uint32_t known = selectorThread.load(std::memory_order_relaxed);
    return known != 0 && known == platform::currentThreadId();
}

} // namespace zentor
