// The order on disk of a patch save, killed at every file operation: the
// destination is always one whole version, and once it is the new one its
// ".previous" holds the old one.

#include "app/documents/PatchFileSave.h"
#include "support/KillAtEachStep.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

namespace zentor::test
{
namespace
{

// Runs savePatchFile on real files in a temporary folder and checks what stays on disk, once with
// the process killed along the way and once with a writer that reports failure. Each test starts
// from a destination and a ".previous" that already exist, so it can tell which version each of
// them holds afterwards. entriesOf lists the folder as a set, which makes a leftover temporary
// file fail the comparison whatever the listing order.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(PatchFileSave, AKillAtAnyPointKeepsAWholeVersionAndItsPrevious)
{
    TempFolder folder;
    const std::string path = folder.path() + "/a.trunel";
    // Large enough to take several writes of each file.
    const std::string older(300000, 'o');
    // Fill letter and length differ between the three versions, so the size printed by a failed
    // check below (250000 or 350000, say) tells which one was found.
    const std::string old(250000, 'p');
    const std::string fresh(350000, 'n');
    std::set<std::string> seen;
    // The first callable puts both files back, the second runs the save, and the third inspects
    // what the stopped save left. The third fills seen by reference, and the checks after the call
    // rely on that.
    const int killed = killAtEachSystemCall(
        [&]
        {
            folder.write("a.trunel", old);
            folder.write("a.trunel.previous", older);
        },
        [&]
        {
            savePatchFile(path,
                          [&](std::ostream& stream)
                          {
                              stream << fresh;
                              return stream.good();
                          });
        },
        [&]
        {
            const std::string now = readFile(path);
            const std::string previous = readFile(path + ".previous");
            ASSERT_TRUE(now == old || now == fresh) << now.size() << " bytes";
            EXPECT_TRUE(previous == older || previous == old) << previous.size() << " bytes";
            if (now == fresh)
            {
                EXPECT_EQ(previous, old);
            }
            // "old, copied" is the state between the two steps: the destination is still old while
            // ".previous" already equals it.
            seen.insert(now == fresh ? "new" : previous == old ? "old, copied" : "old");
        });
    EXPECT_GT(killed, 5);
    // All three states must turn up, or the kills missed a phase of the save.
    EXPECT_EQ(seen, (std::set<std::string>{"old", "old, copied", "new"}));
    // The save that finished leaves the two files alone.
    EXPECT_EQ(readFile(path), fresh);
    EXPECT_EQ(readFile(path + ".previous"), old);
    EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"a.trunel", "a.trunel.previous"}));
}

TEST(PatchFileSave, AWriterThatFailsTouchesNothing)
{
    TempFolder folder;
    const std::string path = folder.write("a.trunel", "old");
    folder.write("a.trunel.previous", "older");
    const SaveResult result = savePatchFile(path,
                                            [](std::ostream& stream)
                                            {
                                                stream << "half";
                                                // The stream is still good here, so the false return
                                                // alone has to make the save fail.
                                                return false;
                                            });
    EXPECT_EQ(result, SaveResult::WriteFailed);
    EXPECT_EQ(folder.read("a.trunel"), "old");
    EXPECT_EQ(folder.read("a.trunel.previous"), "older");
    EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"a.trunel", "a.trunel.previous"}));
}

} // namespace
} // namespace zentor::test
