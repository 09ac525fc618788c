// A game controller as MIDI in the running program, its devices the
// scripted joystick and mouse (the harness selects them): the module added
// from the palette's search, cabled to a MIDI monitor, the joystick chosen
// in its editor; moving the joystick's stick and hat shows pitch bend and a
// controller change in the monitor, and the choice survives a save and a
// reopen.

#include "ProgramHarness.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/LinkCommands.h"
#include "devices/HIDToMIDI.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "foundation/Singleton.h"
#include "gui/dialogs/TreeSearcher.h"
#include "gui/framework/GUIContainer.h"
#include "gui/widgets/TextBox.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/hid/HIDBackend.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zentor::test
{
namespace
{

// Writes one change into the scripted device's stream, as the device would.
bool moveFake(int device, uint32_t offset, int32_t value)
{
    const char* folder = std::getenv("TRUNEL_HID_FAKE");
    if (!folder)
        return false;
    const int fd =
        ::open((std::string(folder) + "/" + std::to_string(device)).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const platform::hid::ElementChange change{offset, value, 0};
    const bool written = ::write(fd, &change, sizeof(change)) == ssize_t(sizeof(change));
    ::close(fd);
    return written;
}

ZHIDToMIDI* hidModule(Program& program)
{
    for (const auto& entry : program.root()->getChildren())
        if (auto* module = dynamic_cast<ZHIDToMIDI*>(entry.second))
            return module;
    return nullptr;
}

wxChoice* choiceWith(wxWindow* window, const std::string& item)
{
    if (auto* choice = dynamic_cast<wxChoice*>(window); choice && choice->FindString(item) != wxNOT_FOUND)
        return choice;
    for (wxWindow* child : window->GetChildren())
        if (wxChoice* found = choiceWith(child, item))
            return found;
    return nullptr;
}

// Whether a text field or label of the window shows the text.
bool showsText(wxWindow* window, const std::string& text)
{
    const wxString wanted = wxString::FromUTF8(text);
    if (auto* field = dynamic_cast<wxTextCtrl*>(window); field && field->GetValue() == wanted)
        return true;
    if (!dynamic_cast<wxTextCtrl*>(window) && window->GetLabel() == wanted)
        return true;
    for (wxWindow* child : window->GetChildren())
        if (showsText(child, text))
            return true;
    return false;
}

std::string monitorText(Trunel& monitor)
{
    std::string text;
    if (Parameter* shown = monitor.getParameter(1))
        shown->getValue(text);
    return text;
}

TEST(ProgramHID, AJoystickChosenInTheModuleReachesAMIDIMonitorAndTheChoiceIsSaved)
{
    Program& program = Program::get();
    ASSERT_FALSE(program
                     .openThroughOSC("hid.trunel",
                                     patchDocument("HID", {moduleElement("UID_4", "com.zentor.MIDIMonitor",
                                                                         "Shown", 300, 0)}))
                     .empty());
    ASSERT_TRUE(program.waitUntil(
        [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000));

    // The palette's search finds the module and Use Next adds it.
    ASSERT_TRUE(program.chooseMenu("Tools", "Palette"));
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    if (!program.waitUntil([&] { return palette->IsShown(); }, 1000))
    {
        ASSERT_TRUE(program.chooseMenu("Tools", "Palette"));
    }
    ASSERT_TRUE(program.waitUntil([&] { return palette->IsShown(); }));
    program.pump(200);
    auto centre = [](wxWindow* window)
    { return window->GetScreenPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2); };
    program.typeInto(palette->getSearcher()->getTextBox(), "HID Data");
    program.pump(100);
    wxWindow* useNext = palette->FindWindow(TrunelsTree::UseNextId);
    ASSERT_NE(useNext, nullptr);
    for (int press = 0; press < 4 && !hidModule(program); ++press)
    {
        program.click(centre(useNext));
        program.pump(300);
    }
    palette->Show(false);
    ZHIDToMIDI* hid = hidModule(program);
    ASSERT_NE(hid, nullptr) << program.logText();
    Trunel* monitor = program.findModule("Shown");
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(program.undoStack().submit(std::make_unique<canvas::LinkTrunelsBundleCommand>(
                                               *program.root(),
                                               canvas::LinkBundle{{hid->getUID(), 0, monitor->getUID(), 0}},
                                               program.instance()),
                                           true));

    // Its editor: the joystick chosen in the device list.
    canvas::Body* body = program.bodyOf(hid->getName());
    ASSERT_NE(body, nullptr);
    canvas::PatchWindow* canvasWindow = program.patchWindow();
    const wxPoint at = canvasWindow->ScreenToClient(program.screenPointOf(*body));
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetEventObject(canvasWindow);
        event.SetPosition(at);
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
        canvasWindow->GetEventHandler()->ProcessEvent(event);
    }
    program.pump(200);
    auto* editor = dynamic_cast<GUIContainer*>(hid->getGUI());
    ASSERT_NE(editor, nullptr) << "no editor window";
    wxChoice* devices = choiceWith(editor, "Fake Joystick");
    ASSERT_NE(devices, nullptr) << "no device list in the editor";
    devices->SetSelection(devices->FindString("Fake Joystick"));
    wxCommandEvent chosen(wxEVT_CHOICE, devices->GetId());
    chosen.SetEventObject(devices);
    chosen.SetInt(devices->GetSelection());
    devices->GetEventHandler()->ProcessEvent(chosen);
    program.pump(100);
    ASSERT_NE(hid->chosenDevice(), nullptr);
    EXPECT_EQ(hid->chosenDevice()->getName(), "Fake Joystick");
    // The editor's mapping box follows: the device's mapping in place of the
    // text of none chosen.
    std::string mapping;
    hid->getParameter(ZHIDToMIDI::ParameterMapping)->getValue(mapping);
    EXPECT_EQ(mapping.find("no info yet"), std::string::npos) << mapping;
    EXPECT_TRUE(program.waitUntil([&] { return showsText(editor, mapping); }, 2000))
        << "the editor does not show the mapping:\n"
        << mapping;

    // The stick and the hat move: pitch bend and a controller change.
    ASSERT_TRUE(moveFake(0, 0, 32767));
    ASSERT_TRUE(moveFake(0, 32, 9000));
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            const std::string text = monitorText(*monitor);
            return text.find(" E0 7F 3F 01 ") != std::string::npos &&
                   text.find(" B0 01 1F 01 ") != std::string::npos;
        },
        5000))
        << monitorText(*monitor);
    EXPECT_NEAR(hid->getParameterNumber(ZHIDToMIDI::ParameterFirstAxis), 32767.0 / 65535.0, 1e-4);

    // Saved and opened again: the joystick is chosen again.
    const std::string path = program.scratchFolder("hid") + "/joystick.trunel";
    ASSERT_TRUE(program.saveAs(path));
    ASSERT_TRUE(program.openPatch(path));
    program.pump(200);
    ZHIDToMIDI* reopened = hidModule(program);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getParameterNumber(ZHIDToMIDI::ParameterDevice), 1.0);
    ASSERT_NE(reopened->chosenDevice(), nullptr);
    EXPECT_EQ(reopened->chosenDevice()->getName(), "Fake Joystick");
}

} // namespace
} // namespace zentor::test
