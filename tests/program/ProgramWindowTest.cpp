// The main window as a user keeps meeting it: the splash before it and its
// icon, its size over saves and reopens, the renderer its start-up log
// names, Help > Content, and a name with characters beyond ASCII typed into
// the rename dialog.

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/startup/TrunelApp.h"
#include "canvas/Body.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "support/TempFolder.h"
#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <wx/splash.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace zentor::test
{
namespace
{

// Reads in binary mode so that the bytes searched later, such as the single byte 0xE9, are those
// on disk. A file that cannot be opened gives an empty string, which the searches then report as
// text not found.
std::string windowFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rectangle the root group's Geometry element holds, "x y w h".
std::string storedRect(const std::string& path)
{
    // The document must hold a root group with a Geometry element after it. Searching from the
    // group's position skips a Geometry that stands earlier in the file.
    const std::string text = windowFileText(path);
    const size_t group = text.find("<TrunelGroup");
    const size_t geometry = text.find("<Geometry", group);
    std::smatch found;
    const std::string element = text.substr(geometry, text.find("/>", geometry) - geometry);
    // The four attributes must follow each other in this order with one space between them. Only x
    // and y may be negative. x="120" y="90" w="520" h="330" gives "120 90 520 330", and any other
    // form gives an empty string, which fails the caller's comparison.
    if (!std::regex_search(element, found,
                           std::regex("x=\"(-?\\d+)\" y=\"(-?\\d+)\" w=\"(\\d+)\" h=\"(\\d+)\"")))
        return "";
    return found[1].str() + " " + found[2].str() + " " + found[3].str() + " " + found[4].str();
}

// Inserts the element on a line of its own straight after the line with the group's opening tag,
// so it becomes the root group's first child and the first Geometry that storedRect would meet.
// The opening tag must end its line.
std::string withRootRect(const std::string& document, int x, int y, int width, int height)
{
    std::string text = document;
    const size_t group = text.find("<TrunelGroup");
    const size_t end = text.find('\n', group) + 1;
    return text.insert(end, "\t\t<Geometry x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                                "\" w=\"" + std::to_string(width) + "\" h=\"" + std::to_string(height) +
                                "\"/>\n");
}

TEST(ProgramWindow, TheSplashShowsAtStartAndClosesAndTheWindowHasItsIcon)
{
    Program& program = Program::get();
    EXPECT_TRUE(program.shell().splashWasShown()) << "no splash at start";
    // An open splash would still be in wxWidgets' list of top-level windows. The cast gives null
    // for windows of other kinds, so only a splash fails here.
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxSplashScreen*>(window), nullptr) << "the splash stayed open";
    const std::string log = program.logText();
    EXPECT_NE(log.find("OnInit Close Splash"), std::string::npos);
    const wxIconBundle& icons = program.window().GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 1u) << "the main window has no icon";
    EXPECT_TRUE(icons.GetIconByIndex(0).IsOk());
    EXPECT_EQ(icons.GetIconByIndex(0).GetWidth(), 64);
}

TEST(ProgramWindow, TenSavesAndReopensKeepTheWindowAsItWasSaved)
{
    Program& program = Program::get();
    // The rows after this one place boxes on the canvas of the size the
    // program started with: the window gets it back at the end.
    struct Restore
    {
        Program& program;
        wxRect rect;
        ~Restore()
        {
            // This sits in a destructor because a failed ASSERT returns from the test at once, and
            // the size has to come back then too.
            program.window().SetSize(rect);
            program.pump(300);
        }
    } restore{program, program.window().GetScreenRect()};
    const std::string folder = program.scratchFolder("window-size");
    // Smaller than the canvas the program started with: the frame must
    // still take it.
    const std::string first = folder + "/small.trunel";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before openPatch reads it.
    std::ofstream(first) << withRootRect(
        patchDocument("Small", {moduleElement("UID_2", "com.zentor.Constant", "One", 0, 0)}), 120, 90, 520,
        330);
    ASSERT_TRUE(program.openPatch(first));
    program.pump(300);
    const wxRect opened = program.window().GetScreenRect();
    // Only the size is held to the document's 520 by 330. The position is taken from wherever the
    // frame landed, and the last check of the test compares the stored x and y with that.
    EXPECT_EQ(opened.GetSize(), wxSize(520, 330));

    // The first cycle through the File menu's dialogs, the other nine through
    // the OSC commands that call the same save and open.
    std::string path = folder + "/cycle0.trunel";
    ASSERT_TRUE(program.saveAs(path));
    ASSERT_TRUE(program.openPatch(path));
    program.pump(200);
    EXPECT_EQ(program.window().GetScreenRect().GetSize(), opened.GetSize());
    // Each cycle saves what the previous one opened, so an error of a pixel per save would add up.
    // The size is compared with the first opening and not with the cycle before, which would hide
    // a slow drift.
    for (int cycle = 1; cycle < 10; ++cycle)
    {
        SCOPED_TRACE(cycle);
        const std::string name = "window-cycle" + std::to_string(cycle) + ".trunel";
        // A new name for each cycle lets the file's existence stand for a finished save; a reused
        // name would be there already.
        path = program.patchesFolder() + "/" + name;
        ASSERT_TRUE(program.sendOSC("/file_saveas", {name}));
        ASSERT_TRUE(program.waitUntil([&] { return std::filesystem::exists(path); }, 5000));
        ASSERT_TRUE(program.sendOSC("/open", {name}));
        // The cycles' documents look alike, so the file path is what tells that the new one has
        // replaced the old.
        ASSERT_TRUE(
            program.waitUntil([&] { return program.instance().getDocument()->filePath() == path; }, 5000));
        program.pump(200);
        EXPECT_EQ(program.window().GetScreenRect().GetSize(), opened.GetSize());
    }
    // Here path names the file of cycle 9, written after eight reopenings through OSC and the one
    // through the menu.
    EXPECT_EQ(storedRect(path), std::to_string(opened.x) + " " + std::to_string(opened.y) + " 520 330");
}

TEST(ProgramWindow, TheStartUpLogNamesTheRendererAndReportsNoFalseError)
{
    const std::string log = Program::get().logText();
    EXPECT_NE(log.find("OpenGL Renderer: "), std::string::npos);
    EXPECT_NE(log.find("wxGLCanvas found a suitable software renderer"), std::string::npos);
    // Finding the success line is not enough, as one log could hold both messages.
    EXPECT_EQ(log.find("did NOT find a valid software renderer"), std::string::npos);
}

TEST(ProgramWindow, HelpContentOpensTheProgramsOwnPageOrSaysWhereItIs)
{
    Program& program = Program::get();
    // A recording opener ahead of the desktop's on the search path; one that
    // fails as xdg-open does where no browser is installed (status 3).
    struct Case
    {
        const char* what;
        int status;
        bool box;
    };
    const Case cases[] = {{"a browser", 0, false}, {"no browser", 3, true}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        // The status is part of the folder's name, opener0 and opener3, so the second case cannot
        // pass on the record the first one left.
        const std::string bin = program.scratchFolder(std::string("opener") + std::to_string(row.status));
        const std::string record = bin + "/opened";
        // The script writes its arguments one to a line before it exits, so the page asked for is
        // known even where the opener reports failure.
        std::ofstream(bin + "/xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << "'\nexit " << row.status << "\n";
        // Without the execute permission the search along PATH would pass over this file and reach
        // the desktop's own opener.
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (bin + ":" + path).c_str(), 1);
        program.clearDialogs();
        // Both results are kept and asserted only after PATH is restored. An ASSERT in between
        // would return with the scratch folder still first on the path for the tests that follow.
        const bool chosen = program.chooseMenu("Help", "Content");
        const bool opened = program.waitUntil([&] { return std::filesystem::exists(record); }, 5000);
        setenv("PATH", path.c_str(), 1);
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(opened);
        std::string page = windowFileText(record);
        // The first line is the first argument, the page to open.
        page = page.substr(0, page.find('\n'));
        EXPECT_EQ(std::filesystem::path(page).filename(), "ZentorTrunelHelp.html");
        ASSERT_TRUE(std::filesystem::exists(page)) << page;
        EXPECT_NE(windowFileText(page).find("<title>Zentor Trunel help</title>"), std::string::npos);
        const auto told = [&]
        {
            for (const SeenDialog& dialog : program.dialogs())
                if (dialog.text.find("The help could not be opened in a web browser") != std::string::npos &&
                    dialog.text.find(page) != std::string::npos)
                    return true;
            return false;
        };
        // A message that should come can be polled for, which ends as soon as it is seen. One that
        // should not come needs a fixed time in which it could have appeared.
        if (row.box)
            EXPECT_TRUE(program.waitUntil(told, 5000));
        else
        {
            program.pump(500);
            EXPECT_FALSE(told());
        }
    }
}

TEST(ProgramWindow, TheFirstSaveAsStartsInTheUsersDocumentsFolder)
{
    Program& program = Program::get();
    // As on a first start: no folder chosen yet; xdg-user-dirs names the documents.
    const std::string documents = program.home() + "/Papers";
    std::filesystem::create_directories(documents);
    const std::string dirs = program.home() + "/.config/user-dirs.dirs";
    std::filesystem::create_directories(program.home() + "/.config");
    std::ofstream(dirs) << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    Prefs::writeString("Application.trunelDir", "");
    program.clearDialogs();
    // Nobody answers: the dialog is cancelled once seen.
    program.chooseMenu("File", "Save As...");
    // Removed before the first assertion, so a failure does not leave the entry behind for later
    // tests.
    std::filesystem::remove(dirs);
    // Must stop the test when nothing was seen, because front() needs at least one dialog.
    ASSERT_FALSE(program.dialogs().empty());
    const SeenDialog& chooser = program.dialogs().front();
    EXPECT_EQ(chooser.kind, "file dialog");
    // The entry was written with $HOME, so a match with the full path also shows that the variable
    // was resolved to the program's home.
    EXPECT_EQ(chooser.folder, documents);
}

TEST(ProgramWindow, HoveringEachInputOfAnOscillatorNamesItsChannelInTheStatusLine)
{
    Program& program = Program::get();
    ASSERT_FALSE(program
                     .openThroughOSC("pins.trunel",
                                     patchDocument("Pins", {moduleElement("UID_2", "com.zentor.Oscillator",
                                                                          "Tone", -60, 30)}))
                     .empty());
    program.pump(500);
    wxStatusBar* status = program.window().GetStatusBar();
    ASSERT_NE(status, nullptr);
    // In the order of the input index used below. The status text only has to begin with the name,
    // so more may follow it.
    const char* const names[] = {"Frequency Input (Hz)", "Amplitude Input [0, 1]", "Phase Reset",
                                 "Phase Offset [0, 1["};
    for (int32_t index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(names[index]);
        const wxPoint pin = program.pinPointOf("UID_2", 0, index);
        ASSERT_NE(pin, wxPoint(0, 0));
        // Leaving for empty canvas first means each pin is entered afresh and not from its
        // neighbour.
        program.moveMouse(program.emptyCanvasPoint());
        program.pump(100);
        program.moveMouse(pin);
        EXPECT_TRUE(program.waitUntil(
            [&] { return status->GetStatusText(0).utf8_string().rfind(names[index], 0) == 0; }, 3000))
            << status->GetStatusText(0).utf8_string();
    }
    program.moveMouse(program.emptyCanvasPoint());
}

TEST(ProgramWindow, ANameTypedBeyondASCIIReopensExactlyAndOtherReadersReadTheSameText)
{
    Program& program = Program::get();
    // Opened and saved through the OSC commands, which call the same open
    // and save as the File menu (whose dialogs the test above goes through).
    const std::string patch = program.patchesFolder() + "/names.trunel";
    std::ofstream(patch) << patchDocument("Names",
                                          {moduleElement("UID_2", "com.zentor.Constant", "Plain", 0, 0)});
    ASSERT_TRUE(program.sendOSC("/open", {"names.trunel"}));
    ASSERT_TRUE(program.waitUntil([&] { return program.bodyOf("Plain") != nullptr; }));

    // UTF-8 for six characters in nine bytes. The e-acute fits a single-byte Latin-1 encoding and
    // the snowman does not, so the save has to handle both kinds.
    const std::string typed = "Caf\xC3\xA9 \xE2\x98\x83";
    ASSERT_TRUE(program.clickModule("Plain"));
    // The answer is set before the menu opens the dialog, so it is ready when the dialog appears.
    program.answerText(typed);
    program.rightClickAndChoose(program.screenPointOf(*program.bodyOf("Plain")), 'r');
    ASSERT_TRUE(program.waitUntil([&] { return program.findModule(typed) != nullptr; }))
        << "the rename did not take the typed name: "
        << [&]
    {
        // Lists the names the root's children have now. GoogleTest evaluates streamed text only
        // when the assertion fails, so this does not run otherwise.
        std::string names;
        for (const auto& child : program.root()->getChildren())
            names += "'" + child.second->getName() + "' ";
        return names;
    }();

    const std::string saved = program.patchesFolder() + "/names-saved.trunel";
    ASSERT_TRUE(program.sendOSC("/file_saveas", {"names-saved.trunel"}));
    ASSERT_TRUE(program.waitUntil([&] { return std::filesystem::exists(saved); }));
    // The document's own encoding: the e-acute as its byte, the snowman as
    // a reference.
    EXPECT_NE(windowFileText(saved).find("displayName=\"Caf\xE9 &#x2603;\""), std::string::npos);
    // Another XML reader reads the same text.
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as t; "
        "names = [e.get('displayName') for e in t.parse(sys.argv[1]).iter('Trunel')]; "
        "sys.exit(0 if names == ['Caf\\u00e9 \\u2603'] else 1)\" '" +
        saved + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    ASSERT_TRUE(program.sendOSC("/open", {"names-saved.trunel"}));
    // The renamed module is already in the open document. Without waiting for the path to change,
    // the check below could find that one and not the one read from the file.
    ASSERT_TRUE(program.waitUntil([&] { return program.instance().getDocument()->filePath() == saved; }));
    EXPECT_NE(program.findModule(typed), nullptr);
}

} // namespace
} // namespace zentor::test
