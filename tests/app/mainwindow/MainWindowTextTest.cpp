// The main window's texts and numbers, and its menu table, without a
// display (its tool bar and keys are tested through the window:
// tests/app/gui/MainWindowTest.cpp, tests/program/CanvasKeysTest.cpp).

#include "app/mainwindow/MainWindowText.h"
#include "app/mainwindow/MainCommands.h"
#include "foundation/FileUtilities.h"
#include "foundation/StartupOptions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zentor
{
namespace
{

// The title is put together in a fixed order: product, "(ReWire Mode)", the name in brackets, "*"
// for a modified patch, then the auto-save note. An empty name shows as "Untitled", and
// onlyFileName removes the folders, so "/patches/song.trunel" becomes "song.trunel".
TEST(MainWindowTitle, PiecesInOrder)
{
    struct Case
    {
        TitleParts parts;
        const char* expected;
    };
    const auto parts = [](std::string name, bool only, bool modified, bool autoSave, bool slave)
    {
        TitleParts made;
        made.name = std::move(name);
        made.onlyFileName = only;
        made.modified = modified;
        made.autoSave = autoSave;
        made.slaveMode = slave;
        return made;
    };
    const Case cases[] = {
        {parts("", false, false, false, false), "Zentor Trunel [ Untitled ]"},
        {parts("/patches/song.trunel", false, true, true, false),
         "Zentor Trunel [ /patches/song.trunel ]* (auto-save mode)"},
        {parts("/patches/song.trunel", true, false, false, false), "Zentor Trunel [ song.trunel ]"},
        {parts("song.trunel", true, true, false, false), "Zentor Trunel [ song.trunel ]*"},
        {parts("", false, false, true, true), "Zentor Trunel (ReWire Mode) [ Untitled ] (auto-save mode)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainWindowTitle(c.parts), c.expected);
}

TEST(MainWindowTitle, TheStartupOptionReplacesTheProduct)
{
    // Startup options are shared by the whole process, so they are cleared first to see the
    // built-in product name, and again at the end to keep "Studio B" out of other tests.
    clearStartupOptions();
    EXPECT_EQ(titleProduct(), "Zentor Trunel");
    test::TempFolder folder;
    ASSERT_TRUE(loadStartupOptionsFile(folder.write("options.ini", "MainWindowTitle = Studio B\n")));
    TitleParts parts;
    // The option reaches the title through the product field, which the caller fills from
    // titleProduct().
    parts.product = titleProduct();
    EXPECT_EQ(mainWindowTitle(parts), "Studio B [ Untitled ]");
    clearStartupOptions();
}

TEST(MainWindowMeters, Texts)
{
    // Loads are fractions shown as percentages with two decimals, padded to five characters: 0.031
    // becomes " 3.10". Two values are joined by a spaced dash, twelve by a bare one, and 100.00
    // simply takes the extra character it needs.
    EXPECT_EQ(dspLoadText({0.125f, 0.031f}), "dsp: 12.50 -  3.10 %");
    EXPECT_EQ(dspLoadText({0.5f}), "dsp: 50.00 %");
    std::vector<float> twelve(12, 0.01f);
    twelve[11] = 1.0f;
    EXPECT_EQ(dspLoadText(twelve),
              "dsp:  1.00- 1.00- 1.00- 1.00- 1.00- 1.00- 1.00- 1.00- 1.00- 1.00- 1.00-100.00 %");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. The 44099 samples left over are one short
    // of another second and are dropped, not rounded up.
    EXPECT_EQ(offlineTimeText(44100ull * 3723 + 44099, 44100.0), "01:02:03");
    EXPECT_EQ(offlineTimeText(0, 48000.0), "00:00:00");
    // Hours run on past a day, so 90000 seconds read 25:00:00. The product, 4320000000 samples,
    // does not fit in 32 bits, hence the ull.
    EXPECT_EQ(offlineTimeText(48000ull * 90000, 48000.0), "25:00:00");
    EXPECT_EQ(diskLoadText(0.0725f), "disk:  7.25 %");
    EXPECT_EQ(diskLoadUnknownText(), "disk: --");
}

TEST(MainWindowRates, RefreshRateAndTimer)
{
    struct Case
    {
        int setting;
        int rate;
        int intervalMs;
    };
    // Settings are held between 10 and 60 per second, and the interval is 1000 divided by the rate
    // with the fraction cut off: 1000 / 35 = 28.57 gives 28, and 1000 / 60 = 16.67 gives 16.
    for (const Case& c : {Case{5, 10, 100}, Case{35, 35, 28}, Case{100, 60, 16}, Case{10, 10, 100}})
    {
        EXPECT_EQ(boundedRefreshRate(c.setting), c.rate) << c.setting;
        EXPECT_EQ(guiIdleIntervalMs(boundedRefreshRate(c.setting)), c.intervalMs) << c.setting;
    }
}

TEST(MainWindowLayout, CanvasRectAndStatusWidths)
{
    // A missing geometry and one with nothing set both give the default rectangle.
    const CanvasRect none = initialCanvasRect(nullptr);
    EXPECT_EQ((std::array<int, 4>{none.x, none.y, none.width, none.height}),
              (std::array<int, 4>{251, 0, 600, 500}));
    const Geometry unset = Geometry::unset();
    const CanvasRect fromUnset = initialCanvasRect(&unset);
    EXPECT_EQ((std::array<int, 4>{fromUnset.x, fromUnset.y, fromUnset.width, fromUnset.height}),
              (std::array<int, 4>{251, 0, 600, 500}));
    // Each field falls back by itself: the height of -4 is replaced by 500, while x and width are
    // kept. Fractions are cut, so 30.7 becomes 30.
    const Geometry partial{30.7f, 0.0f, 800.0f, -4.0f};
    const CanvasRect fromPartial = initialCanvasRect(&partial);
    EXPECT_EQ((std::array<int, 4>{fromPartial.x, fromPartial.y, fromPartial.width, fromPartial.height}),
              (std::array<int, 4>{30, 0, 800, 500}));

    // The second width changes exactly between 3 and 4. For the fourth, the checks only say that
    // it has changed by 8.
    EXPECT_EQ(statusFieldWidths(0), (std::array<int, 4>{-3, -2, -1, -2}));
    EXPECT_EQ(statusFieldWidths(3), (std::array<int, 4>{-3, -2, -1, -2}));
    EXPECT_EQ(statusFieldWidths(4), (std::array<int, 4>{-3, -3, -1, -2}));
    EXPECT_EQ(statusFieldWidths(8), (std::array<int, 4>{-3, -3, -1, -1}));
}

// Returns the first item with the id, or null if there is none. Separators are passed over,
// whatever their id holds. The pointer leads into the given menus, so it is valid only as long as
// they are.
const MenuItemSpec* findItem(const std::vector<MenuSpec>& menus, int id)
{
    for (const MenuSpec& menu : menus)
        for (const MenuItemSpec& item : menu.items)
            if (item.kind != MenuItemKind::Separator && item.id == id)
                return &item;
    return nullptr;
}

TEST(MainMenus, TheMenusAndTheSlaveModeDifferences)
{
    const std::vector<MenuSpec> normal = mainMenus(MenuContext{false});
    const std::vector<MenuSpec> slave = mainMenus(MenuContext{true});
    std::vector<std::string> titles;
    for (const MenuSpec& menu : normal)
        titles.push_back(menu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&Tools", "&Help"}));

    // Separators are written as 0, so the list checks their places as well as the order of the
    // commands.
    std::vector<int> fileIds;
    for (const MenuItemSpec& item : normal[0].items)
        fileIds.push_back(item.kind == MenuItemKind::Separator ? 0 : item.id);
    EXPECT_EQ(fileIds, (std::vector<int>{1002, 1003, 1019, 1004, 1005, 1050, 0, 1007, 0, 1048, 0, 1001}));
    EXPECT_EQ(findItem(normal, 1007)->help, "AAA");
    EXPECT_EQ(findItem(normal, 1007)->kind, MenuItemKind::RecentFiles);
    EXPECT_EQ(findItem(normal, 1003)->label, "&Open... ");

    // 1025 and 1026 exclude each other: the first exists only in normal mode, the second only in
    // slave mode. 1006 exists in both, with a different label.
    ASSERT_NE(findItem(normal, 1025), nullptr);
    EXPECT_EQ(findItem(normal, 1025)->kind, MenuItemKind::Check);
    EXPECT_EQ(findItem(slave, 1025), nullptr);
    EXPECT_EQ(findItem(normal, 1026), nullptr);
    ASSERT_NE(findItem(slave, 1026), nullptr);
    EXPECT_EQ(findItem(slave, 1026)->help, "Clears the status if you are always stuck in ReWire mode");
    EXPECT_EQ(findItem(normal, 1006)->label, "Set &current patch as default");
    EXPECT_EQ(findItem(slave, 1006)->label, "Set &current patch as ReWire default");
    for (const auto* menus : {&normal, &slave})
    {
        // Neither context mentions found devices, so 1024 is present but disabled in both modes.
        // The last check of this test sets the second field and expects it enabled.
        EXPECT_FALSE(findItem(*menus, 1024)->enabled);
        // Present, disabled until their windows and dialogs exist.
        for (int id : {1002, 1003, 1019, 1004, 5007, 5008, 1058, 1059, 1060, 1028, 1051, 1031, 1015,
                       1016, 1012, 1011, 1013, 1046, 1010, 1009, 1017, 1021, 1027, 1033, 1049})
            EXPECT_TRUE(findItem(*menus, id)->enabled) << id;
        EXPECT_EQ(findItem(*menus, 1051)->kind, MenuItemKind::Check);
        EXPECT_EQ(findItem(*menus, 1031)->kind, MenuItemKind::Check);
    }
    // "ReWire Devices Config" once the mixer side found devices.
    EXPECT_TRUE(findItem(mainMenus(MenuContext{false, true}), 1024)->enabled);
}

TEST(AutoSave, TheNameOfTheCopy)
{
    struct Case
    {
        const char* name;
        bool untitled;
        const char* expected;
    };
    // The name is cut at the last ".trunel", whatever follows it is dropped, and
    // "(Autosaved).trunel" is added, so "/p/old.trunel.bak" loses its ".bak". A name without
    // ".trunel" gets only "(Autosaved)" and no extension. An untitled patch ignores its name and
    // goes to the given folder.
    const Case cases[] = {
        {"/p/song.trunel", false, "/p/song(Autosaved).trunel"},
        // The last ".trunel" counts.
        {"/p/a.trunel.trunel", false, "/p/a.trunel(Autosaved).trunel"},
        {"/p/old.trunel.bak", false, "/p/old(Autosaved).trunel"},
        {"ab", false, "ab(Autosaved)"},
        {"/x/mix", false, "/x/mix(Autosaved)"},
        {"Untitled", true, "/home/u/.local/share/Zentor/Trunel/(Autosaved).trunel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autoSaveName(c.name, c.untitled, "/home/u/.local/share/Zentor/Trunel"), c.expected)
            << c.name;
}

// The extension is looked for anywhere in the path, not only at its end, so "/x/a.trunel.old"
// stays as it is.
TEST(PatchExtension, AddedUnlessPresentAnywhere)
{
    EXPECT_EQ(withPatchExtension("/x/mix"), "/x/mix.trunel");
    EXPECT_EQ(withPatchExtension("/x/mix.trunel"), "/x/mix.trunel");
    EXPECT_EQ(withPatchExtension("/x/a.trunel.old"), "/x/a.trunel.old");
}

} // namespace
} // namespace zentor

namespace zentor
{
namespace
{

// A save that failed on a file system with no room left says the disk is
// full, one onto a FIFO says what is there; anywhere else the box keeps its
// old guess.
TEST(SaveFailure, AFullDiskIsCalledAFullDisk)
{
    test::TempFolder folder;
    // Nothing is wrong with this folder that the function could name, so the general guess is
    // expected.
    EXPECT_EQ(saveFailureMessage(folder.path() + "/patch.trunel"),
              "Saving of layout failed, destination is read-only?");
    const std::string fifo = folder.path() + "/fifo.trunel";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(saveFailureMessage(fifo), "Saving of layout failed: " + fifo + " is no regular file.");
    const std::string small = folder.path() + "/small";
    std::filesystem::create_directory(small);
    // Mounting needs root, and even root may be refused, in which case the test is skipped with
    // the checks above already made. From here on only EXPECT is used, which does not leave the
    // function on a failure, so the unmount at the end is reached.
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "a small file system needs the superuser";
    EXPECT_FALSE(diskIsFull(small + "/patch.trunel"));
    {
        // Blocks are written until the stream fails, which the 4 MB size brings about quickly. The
        // inner scope closes the file before the disk is looked at.
        std::ofstream filler(small + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())))
        {
        }
    }
    // The patch itself does not exist, so the answer has to come from the folder that would hold
    // it.
    EXPECT_TRUE(diskIsFull(small + "/patch.trunel"));
    EXPECT_TRUE(diskIsFull(small + "/not/yet/made/patch.trunel")) << "the nearest folder that exists";
    EXPECT_EQ(saveFailureMessage(small + "/patch.trunel"),
              "Saving of layout failed: the disk is full (" + small + "/patch.trunel).");
    ::umount2(small.c_str(), MNT_DETACH);
}

} // namespace
} // namespace zentor
