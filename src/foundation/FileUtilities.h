#pragma once
// Small operating-system helpers used instead of the platform interfaces:
// the temporary folder, file tests, starting programs, opening documents,
// a plain message box, memory figures, a recursive file search, a line reader
// for every line-end convention and two path-text helpers. They report
// failure only through their results; none throws or logs.

#include <cstdint>
#include <istream>
#include <set>
#include <string>

namespace zentor
{

// $TMPDIR, or /tmp when it is unset or empty, without a trailing separator.
// Read on the first call and kept.
std::string getTempDirectory();
// Forgets the kept folder (tests only).
void resetTempDirectoryForTesting();

// Whether the path names anything (file or folder), following symlinks.
bool fileExists(const std::string& path);
bool deleteFile(const std::string& path);

// Starts the executable without arguments and does not wait for it. False when
// the file does not exist or the program could not be started.
bool runProgram(const std::string& path);
// Opens a document, folder or address with the desktop's default application.
void shellOpen(const std::string& pathOrAddress);
// A modal message box through the installed dialog host (platform/dialogs),
// or an information line in the log when there is none.
void showMessage(void* ownerWindow, const std::string& caption, const std::string& text);

// In bytes. "Page file" is physical memory plus swap; "virtual" is this
// process's address space.
struct MemoryStatus
{
    uint64_t totalPhysical;
    uint64_t availablePhysical;
    uint64_t totalPageFile;
    uint64_t availablePageFile;
    uint64_t totalVirtual;
    uint64_t availableVirtual;
};
void getMemoryStatus(MemoryStatus* status);

// Adds to paths the full path of every file matching the pattern ("*.so",
// "*.vst3") in the root folder and every folder below it. Folders that match
// the pattern are searched too; names beginning with "." are skipped. Each
// folder is searched once, so symlink loops end.
void findFilesRecursive(const std::string& rootFolder, const std::string& pattern,
                        std::set<std::string>& paths);

// Reads one line into text (cleared first); "\n", "\r\n" and a lone "\r" end
// it and are not stored. False only at the end of the input with nothing read.
bool readLine(std::istream& in, std::string& text);

// Everything after the last "." of the path (folders not considered); empty without one.
std::string fileExtension(const std::string& path);
// Every "\" replaced by "/"; cut to 2047 characters.
std::string toForwardSlashes(const std::string& path);

// Whether the file system that holds the path (or would hold it, when it
// does not exist) has less than 1 MiB left for this user: a save that
// failed there failed for want of room.
bool diskIsFull(const std::string& path);

// Whether a path from outside can be taken below a folder: not empty, not
// absolute, no ".." piece, no NUL.
bool isConfinablePath(const std::string& path);
// The real path of an existing file or folder; empty when there is none.
std::string realPathOf(const std::string& path);
// Whether a real path is a real folder or lies below it.
bool liesIn(const std::string& realPath, const std::string& realFolder);

} // namespace zentor
