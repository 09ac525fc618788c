// Tools > "Group Manager" in the running program, against catalog servers of
// the test's own on loopback: Ctrl+G shows and hides the window, "Set remote
// catalog" stores the address in the settings file, "Get remote catalog"
// lists the updates above the new groups, "Download" installs a group into
// the palette and the groups folder, "Upgrade" replaces an installed group
// with the catalog's newer version after the question, "Remove" deletes one
// after its question, and a missing, a slow and an oversized catalog each
// end with their message within the transfer bounds.
//
// The catalog offers [Old] 1.3 (installed: 1.2) and [Pad] 1.0 (new).

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/windows/CatalogGUI.h"
#include "factory_groups/GroupFactory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "platform/paths/XdgPaths.h"
#include "serialization/CatalogSerializer.h"
#include "support/LocalServers.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/listctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Drives the running program with clicks and keys and checks the result in its widgets, its
// settings and the files on disk. SetUp installs one older group and builds a catalog site in a
// scratch folder; a test then serves that folder from loopback and has fetch() point the program
// at it. The program outlives a single test, so TearDown takes the groups out of the folder and
// the factory again. Answers to dialogs are queued before the click that opens them.
std::string groupFile(const std::string& name, const std::string& type, const std::string& version)
{
    // The installed and the offered old.tgrp come from this same text and differ in the version
    // alone, so comparing the two files tells whether an upgrade took place.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
           "\t<TrunelGroup id=\"g1\" displayName=\"" +
           name + "\" zoom=\"1\" type=\"" + type + "\" processingMode=\"process\" version=\"" + version +
           "\">\n"
           "\t\t<Geometry x=\"-1\" y=\"-1\" w=\"0\" h=\"0\"/>\n"
           "\t</TrunelGroup>\n"
           "\t<Automation id=\"Automation\"/>\n"
           "</BoardLayout>\n";
}

void writeFile(const std::string& path, const std::string& text)
{
    // An ofstream does not create missing folders; without this the write would fail without an
    // exception.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string groupFileText(const std::string& path)
{
    // A file that cannot be opened gives an empty text here, not an error.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> column(wxListCtrl* list, int index)
{
    // The texts keep the order of the rows, so comparing with a vector checks the sorting as well
    // as the content.
    std::vector<std::string> texts;
    for (long row = 0; row < list->GetItemCount(); ++row)
        texts.push_back(list->GetItemText(row, index).utf8_string());
    return texts;
}

// Matches the whole text of column 0 and returns the first such row, or -1 when there is none.
long rowNamed(wxListCtrl* list, const std::string& name)
{
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 0).utf8_string() == name)
            return row;
    return -1;
}

// Works on the one shared program, so whatever SetUp or a test installs has to be taken out again
// for the next test.
class ProgramGroupManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        Prefs::writeInt("Network.connectTimeout", 2);
        Prefs::writeInt("Network.lowSpeedTime", 2);
        // This is the 3 in the message "The catalog took longer than 3 s" that the slow catalog is
        // expected to give.
        Prefs::writeInt("Network.transferTimeout", 3);
        manager = program.window().getGroupManager();
        ASSERT_NE(manager, nullptr);
        // Installed: [Old] 1.2.
        writeFile(oldPath, groupFile("Old", "com.test.old", "1.2"));
        CatalogEntry installed;
        // The file is already written at this point. The entry the call fills in is not used
        // afterwards.
        GroupFactory::instance().addGroupFile(oldPath, installed);
        site = program.scratchFolder("catalog-site");
        writeFile(site + "/groups/pad.tgrp", groupFile("Pad", "com.test.pad", "1.0"));
        writeFile(site + "/groups/old.tgrp", groupFile("Old", "com.test.old", "1.3"));
        // Pad is written before Old on purpose for the check of the order: the window must list
        // Old, the update, first. The numbers 1, 3 and 1, 0 have to agree with the versions "1.3"
        // and "1.0" in the group files above.
        CatalogSerializer().writeCatalog(
            {CatalogEntry("Pad", "com.test.pad", "Pads for every song", "pad@example.org", "Ann", "pad.tgrp",
                          "", 1, 0, 0, 9),
             CatalogEntry("Old", "com.test.old", "", "", "Bob", "old.tgrp", "", 1, 3, 0, 9)},
            site + "/groups/catalog.xml");
    }

    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the pointer may still be
        // null.
        if (manager)
            manager->Hide();
        // The address of a server that ends with its test is not left in the settings.
        Prefs::writeString(SettingsKeys::Catalog_URL, "http://127.0.0.1:1/catalog.xml");
        Prefs::writeInt("Network.lowSpeedTime", 0);
        Prefs::writeInt("Network.transferTimeout", 0);
        // A test may have removed Pad itself or stopped before it was installed, so a path without
        // a file is passed over.
        for (const std::string& path : {oldPath, padPath})
            if (std::filesystem::exists(path))
            {
                std::filesystem::remove(path);
                // Deleting the file is not enough: the factory is a singleton and keeps its state
                // from one test to the next.
                GroupFactory::instance().removeGroupFile(path);
            }
        // An answer left over from a test that stopped early would otherwise meet a dialog of a
        // later test.
        program.dropPendingAnswers();
        program.pump(100);
    }

    void showWindow()
    {
        // Ctrl+G toggles, so pressing it with the window already shown would hide it.
        if (!manager->IsShown())
            program.pressKey('G', wxMOD_CONTROL);
        ASSERT_TRUE(program.waitUntil([&] { return manager->IsShownOnScreen(); }));
        // The clicks that follow go to points on the screen, where a window lying above this one
        // would receive them.
        manager->Raise();
        program.pump(200);
    }

    void press(int id)
    {
        // Clicks the middle of the button on the screen instead of calling its handler, so the
        // button has to be visible and enabled for anything to happen.
        program.click(centreOf(manager->getButton(id)));
        program.pump(100);
    }

    void clickRow(wxListCtrl* list, long row)
    {
        wxRect rect;
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(list->GetItemRect(row, rect));
        // The point lies 20 pixels inside the left edge and halfway down the row: a row with top
        // 40 and height 20 is clicked at y 50. The rectangle is in the list's own coordinates and
        // is converted for the click.
        program.click(
            list->ClientToScreen(wxPoint(rect.GetLeft() + 20, rect.GetTop() + rect.GetHeight() / 2)));
        program.pump(100);
    }

    // "Get remote catalog" with the address; the error boxes it showed.
    std::vector<std::string> fetch(const std::string& address)
    {
        // Goes straight to the setting and skips the "Set remote catalog" dialog, which has its
        // own test.
        Prefs::writeString(SettingsKeys::Catalog_URL, address);
        // Forgets the dialogs seen so far, so that the boxes returned belong to this fetch.
        program.clearDialogs();
        press(CatalogGUI::GetCatalogId);
        program.pump(300);
        // Other kinds of dialog are left out; an empty result means that no message box came up.
        std::vector<std::string> boxes;
        for (const SeenDialog& seen : program.dialogs())
            if (seen.kind == "message box")
                boxes.push_back(seen.text);
        return boxes;
    }

    Program& program = Program::get();
    CatalogGUI* manager = nullptr;
    // Has to stay above oldPath and padPath: members are initialised in the order of their
    // declaration, and both are built from it.
    const std::string groups = platform::trunelUserDataFolder() + "/groups";
    const std::string oldPath = groups + "/old.tgrp";
    const std::string padPath = groups + "/pad.tgrp";
    // The folder a server hands out. The catalog and the group files lie in its "groups"
    // subfolder, hence the address "groups/catalog.xml" in the fetch.
    std::string site;
};

TEST_F(ProgramGroupManager, CtrlGTogglesAndSetRemoteCatalogIsStored)
{
    ASSERT_FALSE(manager->IsShown());
    showWindow();
    EXPECT_EQ(manager->GetTitle().utf8_string(), "Group Manager");
    EXPECT_EQ(rowNamed(manager->getLocalList(), "Old"), 0) << "installed groups listed";
    // No row is selected yet, so none of the three actions has anything to work on.
    for (int id : {CatalogGUI::UpgradeId, CatalogGUI::DownloadId, CatalogGUI::RemoveId})
        EXPECT_FALSE(manager->getButton(id)->IsEnabled()) << id;

    const std::string address = "http://127.0.0.1:9/mine/catalog.xml";
    // Queued first, because the click on the button brings up the dialog that asks for the text.
    program.answerText(address);
    press(CatalogGUI::SetCatalogId);
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            std::string stored;
            return Prefs::readString(SettingsKeys::Catalog_URL, &stored) && stored == address;
        }));
    // Written to the settings file, which the next start reads.
    EXPECT_NE(groupFileText(Prefs::userFilePath()).find(address), std::string::npos) << Prefs::userFilePath();

    program.pressKey('G', wxMOD_CONTROL);
    EXPECT_TRUE(program.waitUntil([&] { return !manager->IsShown(); }));
    program.pressKey('G', wxMOD_CONTROL);
    EXPECT_TRUE(program.waitUntil([&] { return manager->IsShownOnScreen(); }));
    EXPECT_TRUE(sendCloseBox(manager));
    EXPECT_TRUE(program.waitUntil([&] { return !manager->IsShown(); })) << "the close box only hides it";
}

// The steps build on one another: the download removes Pad from the remote list, the upgrade then
// empties it, and removing Pad brings it back.
TEST_F(ProgramGroupManager, FetchDownloadAndRemove)
{
    HttpFolderServer server(site, true);
    ASSERT_TRUE(server.running());
    showWindow();
    EXPECT_TRUE(fetch(server.url("groups/catalog.xml")).empty());
    EXPECT_EQ(manager->GetStatusBar()->GetStatusText(0).utf8_string(), "Remote catalog fetched");
    wxListCtrl* remote = manager->getRemoteList();
    // The update above the new group.
    EXPECT_EQ(column(remote, 0), (std::vector<std::string>{"Old", "Pad"}));
    EXPECT_EQ(column(remote, 1), (std::vector<std::string>{"1.3", "1.0"}));

    // Row 0 is Old, which is installed as 1.2 and offered as 1.3: it can be upgraded but not
    // downloaded. Row 1, Pad, is the reverse.
    clickRow(remote, 0);
    EXPECT_TRUE(manager->getButton(CatalogGUI::UpgradeId)->IsEnabled());
    EXPECT_FALSE(manager->getButton(CatalogGUI::DownloadId)->IsEnabled());
    clickRow(remote, 1);
    EXPECT_TRUE(manager->getButton(CatalogGUI::DownloadId)->IsEnabled());
    EXPECT_FALSE(manager->getButton(CatalogGUI::UpgradeId)->IsEnabled());
    EXPECT_EQ(manager->getDescriptionText(), "Pad\nBy Ann <pad@example.org>\n\nPads for every song");

    press(CatalogGUI::DownloadId);
    ASSERT_TRUE(program.waitUntil([&] { return rowNamed(manager->getLocalList(), "Pad") >= 0; }, 10000));
    EXPECT_EQ(groupFileText(padPath), groupFileText(site + "/groups/pad.tgrp"));
    EXPECT_EQ(column(remote, 0), (std::vector<std::string>{"Old"})) << "no longer offered";
    // The palette offers the new group; a double-click puts one into the patch.
    manager->Hide();
    ASSERT_FALSE(program.openThroughOSC("group-manager.trunel", patchDocument("Groups", {})).empty());
    EXPECT_TRUE(program.addFromPalette("com.test.pad"));
    EXPECT_TRUE(program.waitUntil([&] { return program.findModule("Pad_0") != nullptr; }));
    showWindow();

    // The upgrade replaces the installed file after the question.
    clickRow(remote, 0);
    ASSERT_TRUE(manager->getButton(CatalogGUI::UpgradeId)->IsEnabled());
    program.answerQuestion(true);
    press(CatalogGUI::UpgradeId);
    ASSERT_TRUE(program.waitUntil([&] { return remote->GetItemCount() == 0; }, 10000));
    EXPECT_EQ(groupFileText(oldPath), groupFileText(site + "/groups/old.tgrp"));
    EXPECT_EQ(column(manager->getLocalList(), 1)[size_t(rowNamed(manager->getLocalList(), "Old"))], "1.3");

    // Removing asks first: no keeps the file, yes deletes it.
    const long padRow = rowNamed(manager->getLocalList(), "Pad");
    ASSERT_GE(padRow, 0);
    manager->Raise();
    program.pump(100);
    clickRow(manager->getLocalList(), padRow);
    ASSERT_TRUE(manager->getButton(CatalogGUI::RemoveId)->IsEnabled());
    program.answerQuestion(false);
    press(CatalogGUI::RemoveId);
    // There is no event to wait for when nothing should happen, so a fixed time passes before the
    // file is checked.
    program.pump(300);
    EXPECT_TRUE(std::filesystem::exists(padPath));
    manager->Raise();
    program.pump(100);
    // The row is looked up again instead of reusing padRow, in case the list has changed since.
    clickRow(manager->getLocalList(), rowNamed(manager->getLocalList(), "Pad"));
    program.answerQuestion(true);
    press(CatalogGUI::RemoveId);
    EXPECT_TRUE(program.waitUntil([&] { return !std::filesystem::exists(padPath); }));
    // The list is waited for separately, as it may follow the deletion of the file a little later.
    EXPECT_TRUE(program.waitUntil([&] { return rowNamed(manager->getLocalList(), "Pad") < 0; }));
    // No second fetch is made: the list is worked out again from the catalog already there. Old
    // stays out because the installed 1.3 equals the offered version.
    EXPECT_EQ(column(remote, 0), (std::vector<std::string>{"Pad"})) << "offered again";
}

TEST_F(ProgramGroupManager, MissingSlowAndOversizedCatalogsEndWithTheirMessages)
{
    HostileHttpServer server(site);
    ASSERT_TRUE(server.running());
    showWindow();
    struct Case
    {
        const char* path;
        // A part of the expected text; the box may say more around it.
        const char* message;
    };
    const Case cases[] = {
        {"none/catalog.xml", "HTTP status 404"},
        {"slow/catalog.xml", "The catalog took longer than 3 s"},
        {"huge/catalog.xml", "The catalog would send"},
    };
    for (const Case& c : cases)
    {
        // The steady clock is not moved by changes to the system time.
        const auto started = std::chrono::steady_clock::now();
        const std::vector<std::string> boxes = fetch(server.url(c.path));
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
                .count();
        // Exactly one box: a failure must be neither silent nor reported twice. It is asserted
        // because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u) << c.path;
        EXPECT_NE(boxes[0].find(c.message), std::string::npos) << c.path << ": " << boxes[0];
        EXPECT_EQ(manager->getRemoteList()->GetItemCount(), 0) << c.path;
        // Whole seconds, rounded down, so 19.9 s still passes. The limit is well above the 3 s set
        // for a transfer and catches a fetch that does not stop by itself.
        EXPECT_LT(seconds, 20) << c.path;
    }
}

} // namespace
} // namespace zentor::test
