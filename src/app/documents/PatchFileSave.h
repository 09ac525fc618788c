#pragma once
// Saving a patch file without ever losing the previous one. The order on
// disk:
//   1. the new text, complete and synced, in a temporary file beside the
//      destination;
//   2. a copy of the old destination as "<destination>.previous", written
//      through a temporary file of its own and a rename;
//   3. the rename of the new text over the destination.
// Any failure leaves the destination and its ".previous" as they were and
// removes only the temporary file; a ".previous" that cannot be written
// stops the save before the destination is replaced. There is no in-place path: when no
// temporary file can be made beside the destination nothing is written.
// GUI thread.

#include <functional>
#include <ostream>
#include <string>

namespace zentor
{

// The points between the steps, where a check may stop the save.
enum class SaveStep
{
    TemporaryWritten,
    PreviousWritten,
    BeforeRename,
};

enum class SaveResult
{
    Saved,
    // The text could not be written into the temporary file (or a check
    // stopped the save right after it): the destination was not touched.
    WriteFailed,
    // The new text could not be put in place: no temporary file beside the
    // destination, or a later step failed.
    CopyFailed,
};

// Writes the document through write, which returns false when the text is
// not whole. check (may be empty) is asked at each step and stops the save
// when it answers false.
SaveResult savePatchFile(const std::string& path, const std::function<bool(std::ostream&)>& write,
                         const std::function<bool(SaveStep)>& check = {});

// path + ".previous".
std::string previousCopyPath(const std::string& path);

} // namespace zentor
