/*
 * Chains the steps of one save so that each must succeed before the next begins. The caller's text
 * goes into one ReplacingFile, the old destination's bytes into a second, and the first is
 * committed last, so an early return leaves it uncommitted. The path alone links the two files.
 */
#include "app/documents/PatchFileSave.h"

#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"

#include <fstream>

namespace zentor
{

namespace
{

// The old destination's bytes into its ".previous" copy; false when either
// could not be read or written whole.
bool writePreviousCopy(const std::string& path)
{
    std::ifstream old;
    if (!openRegularInput(old, path))
        return false;
    ReplacingFile copy(previousCopyPath(path));
    if (!copy.isOpen())
        return false;
    copy.stream() << old.rdbuf();
    if (old.bad())
        return false;
    return copy.commit();
}

} // namespace

std::string previousCopyPath(const std::string& path)
{
    return path + ".previous";
}

SaveResult savePatchFile(const std::string& path, const std::function<bool(std::ostream&)>& write,
                         const std::function<bool(SaveStep)>& check)
{
    // Calling an empty std::function would throw, so a missing check counts as a pass.
    const auto passes = [&](SaveStep step) { return !check || check(step); };

    ReplacingFile file(path);
    if (!file.isOpen())
        return SaveResult::CopyFailed;
    // The operands run left to right: only text that write reported whole is synced, and the check
    // is asked after the sync.
    if (!write(file.stream()) || !file.sync() || !passes(SaveStep::TemporaryWritten))
        return SaveResult::WriteFailed;

    // Without its copy the old destination is not replaced.
    if (fileExists(path) && !writePreviousCopy(path))
    {
        logError("saveDocument: cannot write " + previousCopyPath(path));
        return SaveResult::CopyFailed;
    }
    if (!passes(SaveStep::PreviousWritten))
        return SaveResult::CopyFailed;

    logInfo("copying saved file to: " + path);
    if (!passes(SaveStep::BeforeRename) || !file.commit())
        return SaveResult::CopyFailed;
    return SaveResult::Saved;
}

} // namespace zentor
