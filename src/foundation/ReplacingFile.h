#pragma once
// A file written beside its destination and moved over it only when every
// byte reached the disk, so a failed write never leaves a half file where a
// good one was.
//
// The new text goes into a hidden file ".<name>.<pid>-<n>.tmp" in the
// destination's folder (the folder of the file a symlink names, when the
// destination is a symlink), created exclusively with the usual permissions,
// or with those of the file it replaces. commit() flushes, syncs, closes and
// renames it over the destination and syncs the folder; anything that fails
// before, and a destructor without commit, removes it and leaves the
// destination as it was. An existing destination that the user may not
// write is refused, as opening it for writing would be; one that is no
// regular file (a FIFO, a device, a folder, or a symlink to one) is refused
// with an error line in the log.
//
// A save that was killed leaves its temporary behind. Each new one removes
// the temporaries of the same destination whose process is gone, and those
// of this process that no ReplacingFile holds any more.
//
// One thread at a time per object; the object owns the stream it hands out.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace zentor
{

class ReplacingFile
{
public:
    explicit ReplacingFile(const std::string& destination);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Whether the temporary file was made; the stream is unusable otherwise.
    bool isOpen() const { return descriptor >= 0; }
    // Buffered; a write that the disk refuses fails the stream (badbit).
    std::ostream& stream() { return *output; }
    // Flushes, syncs and closes the temporary file, so that the whole text
    // is on the disk before anything else is done; commit then only renames.
    // False, the temporary removed and the destination untouched, when
    // anything was not written. Called once, or left to commit.
    bool sync();
    // Puts the written file in place of the destination (syncing it first
    // unless sync did). False, the destination untouched, when anything was
    // not written or the rename failed.
    bool commit();
    // Removes the temporary file; the destination stays as it was.
    void discard();

    const std::string& temporaryPath() const { return temporary; }

private:
    class Buffer;

    std::string target;
    std::string temporary;
    int descriptor = -1;
    bool synced = false;
    std::unique_ptr<Buffer> buffer;
    std::unique_ptr<std::ostream> output;
};

// Replaces the file at path with the bytes through a ReplacingFile: false,
// the previous file as it was, when anything was not written.
bool replaceFileWith(const std::string& path, std::string_view bytes);

} // namespace zentor
