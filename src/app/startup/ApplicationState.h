#pragma once
// What the application object knows about this process: how it was started,
// where its folders are and the running instance. Start-up fills it once; the
// accessors only read it. A plain object, so that it can be made and checked
// without the toolkit's application. GUI thread.

#include <array>
#include <cstdint>
#include <string>

namespace zentor
{

class TrunelInstance;

struct ApplicationState
{
    // The folder of the program file.
    std::string baseFolder;
    // 0 the per-user data folder, 1 the all-users one, 2 always empty.
    std::array<std::string, 3> dataFolders;

    bool reWireMode = false;
    // From the command line or the hand-off file; -1 when not given.
    int sampleRate = -1;
    int blockSize = -1;
    // Empty when the command line names no file.
    std::string fileToOpen;
    // The hand-off file's modification time, when start-up found it.
    bool handOffFound = false;
    int64_t handOffTime = 0;

    // "UI.showProgressDialogs" as start-up read it.
    bool showProgressDialogs = true;
    // Null before the running instance exists and after it is deleted.
    TrunelInstance* instance = nullptr;

    TrunelInstance* getTrunelInstance() const { return instance; }
    bool isReWireMode() const { return reWireMode; }
    bool isReWireSlave() const { return reWireMode; }
    const std::string& baseDirectory() const { return baseFolder; }
    bool progressDialogsEnabled() const { return showProgressDialogs; }

    // False, folder untouched, for an index outside 0..2; otherwise the entry
    // is copied into folder and the answer is whether it is not empty.
    bool getDataDirectory(int index, std::string* folder) const;

    // The window style of tool frames: the default frame style, a tool window
    // without a task-bar button, floating over its parent unless
    // "Application.floatOnparent" is 0 (read on every call).
    static long toolFrameStyle();
};

} // namespace zentor
