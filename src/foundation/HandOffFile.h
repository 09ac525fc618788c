#pragma once
// The slave hand-off file "trunel.params": the device library writes the
// sample rate and block size into it before it starts the host program,
// which then runs as a slave with those settings. Three lines: "rewire", the
// sample rate and the block size in frames, as decimal integers. A file that
// exists without these lines is an empty hand-off.
//
// It lives in the private run-time folder (platform/paths/RuntimeFolder.h)
// and is opened without following symlinks.

#include <cstdint>
#include <string>

namespace zentor
{

// The file's path; empty when no private folder is usable.
std::string handOffFilePath();

// Creates or replaces the file: the three lines when slave is 1, else empty.
// False when the file cannot be written.
bool writeHandOffFile(int sampleRate, int blockSize, int slave);

// False, nothing changed, when the file does not exist. Otherwise true, and
// when it can be read: slave becomes 1 when line 1 is exactly "rewire"; the
// sample rate and block size become the numbers that lines 2 and 3 begin
// with, or -1 for a line without one; a missing line leaves its output.
bool readHandOffFile(int* sampleRate, int* blockSize, int* slave);

// The file's last modification, in seconds since 1970, when it exists.
bool handOffFileTime(int64_t* time);

// True when the file existed and was deleted.
bool deleteHandOffFile();

} // namespace zentor
