#pragma once
// Files the program reads or replaces are regular files: a FIFO, a device,
// a folder or a socket under a file's name (or a symlink to one) is refused
// before anything reads or writes it, so that no open blocks on a FIFO and
// no save replaces a device. Opening never blocks: the check is made on the
// opened descriptor, which is opened without waiting for a writer.
// None of these throws or logs; any thread but a processing one.

#include <cstddef>
#include <fstream>
#include <string>

namespace zentor
{

enum class FileKind
{
    Regular,
    Missing,
    // A folder, FIFO, device or socket (after following symlinks).
    Special,
};

// What the path names now, following symlinks. A dangling symlink is Missing.
FileKind fileKindOf(const std::string& path);

// Whether a file may be replaced there: it is absent or a regular file.
bool isRegularOrAbsent(const std::string& path);

// "<path> is no regular file", the text of every such refusal.
std::string notRegularFileMessage(const std::string& path);

// A descriptor open for reading on a regular file, or -1 with the reason
// in problem (when given): missing, unreadable, or no regular file.
int openRegularFile(const std::string& path, std::string* problem = nullptr);

// Opens the stream for reading only when the path names a regular file;
// otherwise false and the stream stays closed with its failbit set, as a
// failed open leaves it.
bool openRegularInput(std::ifstream& stream, const std::string& path,
                      std::ios::openmode mode = std::ios::in | std::ios::binary);

// The whole file into bytes when it is a regular file of at most limit
// bytes; false with the reason otherwise (bytes then empty).
bool readRegularFile(const std::string& path, size_t limit, std::string& bytes,
                     std::string* problem = nullptr);

} // namespace zentor
