// Files that would fill the screen with boxes or the memory: a patch whose
// media pool lists fifty files that cannot be loaded (text files named
// ".wav", and WAV files whose samples need more than a file may take), and
// a save onto a disk that is full.

#include "ProgramHarness.h"

#include "foundation/Singleton.h"
#include "media/MediaPool.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

// A 16-bit stereo 44.1 kHz WAV whose header declares dataBytes; the file is
// sparse, so it takes no room on the disk.
void writeSparseWav(const std::string& path, uint32_t dataBytes)
{
    auto put32 = [](std::ofstream& out, uint32_t value)
    { out.write(reinterpret_cast<const char*>(&value), 4); };
    auto put16 = [](std::ofstream& out, uint16_t value)
    { out.write(reinterpret_cast<const char*>(&value), 2); };
    {
        std::ofstream out(path, std::ios::binary);
        out.write("RIFF", 4);
        put32(out, dataBytes + 36);
        out.write("WAVEfmt ", 8);
        put32(out, 16);
        put16(out, 1);
        put16(out, 2);
        put32(out, 44100);
        put32(out, 44100 * 4);
        put16(out, 4);
        put16(out, 16);
        out.write("data", 4);
        put32(out, dataBytes);
    }
    std::filesystem::resize_file(path, 44 + uint64_t(dataBytes));
}

size_t boxesSaying(Program& program, const std::string& text)
{
    return size_t(std::count_if(program.dialogs().begin(), program.dialogs().end(),
                                [&](const SeenDialog& dialog) {
                                    return dialog.kind == "message box" &&
                                           dialog.text.find(text) != std::string::npos;
                                }));
}

TEST(ProgramBounds, FiftyMediaFilesThatCannotBeLoadedAreToldInOneBox)
{
    Program& program = Program::get();
    const std::string folder = program.scratchFolder("media-bounds");
    std::vector<std::string> paths;
    for (int i = 0; i < 48; ++i)
    {
        paths.push_back(folder + "/not-audio-" + std::to_string(i) + ".wav");
        std::ofstream(paths.back()) << "plain text, no RIFF header";
    }
    // 1 GiB of 16-bit samples takes 2 GiB as floats; 3.9 GiB takes 7.8 GiB.
    paths.push_back(folder + "/one-gigabyte.wav");
    writeSparseWav(paths.back(), uint32_t(1) << 30);
    paths.push_back(folder + "/almost-four-gigabytes.wav");
    writeSparseWav(paths.back(), 0xf9999990u);
    std::string pool = "\t<MediaPool>\n";
    for (const std::string& path : paths)
        pool += "\t\t<MediaEntry filename =\"" + path + "\" />\n";
    pool += "\t</MediaPool>\n";
    std::string document =
        patchDocument("Media", {moduleElement("UID_2", "com.zentor.Constant", "Level", 0, 0)});
    document.insert(document.find("\t<TrunelGroup"), pool);
    const std::string patch = folder + "/media.trunel";
    std::ofstream(patch) << document;

    program.clearDialogs();
    const size_t mark = program.logMark();
    ASSERT_TRUE(program.openPatch(patch)) << program.logSince(mark).substr(0, 20000);
    ASSERT_TRUE(program.waitUntil([&] { return boxesSaying(program, "Unable to load") > 0; }, 20000))
        << "no box";
    program.pump(500);
    EXPECT_EQ(boxesSaying(program, "Unable to load"), 1u);
    const std::string text = std::find_if(program.dialogs().begin(), program.dialogs().end(),
                                          [](const SeenDialog& dialog)
                                          { return dialog.text.find("Unable to load") != std::string::npos; })
                                 ->text;
    EXPECT_NE(text.find("Unable to load 50 media files:"), std::string::npos) << text;
    for (const std::string& path : paths)
        EXPECT_NE(text.find(path), std::string::npos) << path;
    EXPECT_NE(text.find(paths.front() + " (not an audio file)"), std::string::npos) << text;
    for (const std::string& large : {paths[48], paths[49]})
        EXPECT_NE(text.find(large + " (" + large +
                            " is not loaded: it needs more memory than the limit of 1024 MB"),
                  std::string::npos)
            << text;
    for (const std::string& path : paths)
        EXPECT_EQ(Singleton<MediaPool>::instance().getAudioFile(path), nullptr) << path;
}

// Save As into a file system with no room left: the box says the disk is
// full, not that the destination may be read-only.
TEST(ProgramBounds, ASaveOntoAFullDiskSaysTheDiskIsFull)
{
    Program& program = Program::get();
    const std::string folder = program.scratchFolder("full-disk");
    if (::geteuid() != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "a small file system needs the superuser";
    {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
        {
        }
    }
    program.clearDialogs();
    program.answerFileDialog(folder + "/saved.trunel");
    EXPECT_TRUE(program.chooseMenu("File", "Save As..."));
    EXPECT_TRUE(
        program.waitUntil([&] { return boxesSaying(program, "Saving of layout failed") > 0; }, 10000));
    EXPECT_EQ(
        boxesSaying(program, "Saving of layout failed: the disk is full (" + folder + "/saved.trunel)."), 1u);
    EXPECT_EQ(boxesSaying(program, "read-only"), 0u);
    ::umount2(folder.c_str(), MNT_DETACH);
}

} // namespace
} // namespace zentor::test
