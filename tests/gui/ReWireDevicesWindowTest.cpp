// The "ReWire Devices" window over a fake directory whose first device is
// the program's own: the list, selection, Apply and the close box.

#include "devices/ReWireManager.h"
#include "devices/ReWireManagerDirectory.h"
#include "gui/dialogs/PreferenceFakes.h"
#include "gui/dialogs/ReWireDevicesConfigGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/TextBox.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>

namespace zentor
{

TEST(ReWireDevicesWindow, TheFirstRowEditsTheFirstOfferedDeviceAndApplyWritesValuesInRange)
{
    // The program's own device comes first in the directory, so row 0 of the list stands for
    // directory entry 1. A mix-up of the two indexes would show 96 channels instead of 64.
    test::FakeReWireDirectory directory({{"Trunel", 96, false}, {"Synth A", 64, true}});
    test::FakeStore store;
    // Only the MIDI count is stored. The audio box must then fall back to the device's 64
    // channels, while the MIDI box shows the stored 5.
    store.ints = {{"ReWireDevices.Synth A.MIDIChannels", 5}};
    auto* window = new ReWireDevicesConfigGUI(nullptr, wxDefaultPosition, wxSize(300, 400),
                                              wxDEFAULT_FRAME_STYLE, directory, store);
    window->Show();
    test::pumpEvents(100);
    ASSERT_EQ(window->getList()->GetItemCount(), 1);
    EXPECT_EQ(window->getList()->GetItemText(0), "Synth A");
    // With no row selected there is no device to edit, so the audio box is disabled.
    EXPECT_FALSE(window->getAudioBox()->IsEnabled());
    EXPECT_EQ(window->GetTitle(), "ReWire Devices");

    // Selects the row through the list control; the pumping afterwards lets the window take the
    // selection and fill its fields.
    window->getList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    test::pumpEvents(100);
    EXPECT_TRUE(window->getAudioBox()->IsEnabled());
    EXPECT_EQ(window->getAudioBox()->GetValue(), "64");
    EXPECT_EQ(window->getMIDIBox()->GetValue(), "5");
    EXPECT_TRUE(window->getAutoLaunchBox()->GetValue());

    struct Case
    {
        const char* audio;
        const char* midi;
        const char* shownAudio;
        const char* shownMIDI;
    };
    // The order matters, as each case starts from the values the one before left. 100 is above the
    // device's 64 and shows 64; 300 is above 256 and shows 0, not 256. Then 0 and -1 fall below
    // the ranges and give 64 and 0. 7 and 256 are accepted, 256 being the upper end. Text that is
    // no number leaves those two standing.
    for (const Case& c : {Case{"100", "300", "64", "0"}, Case{"0", "-1", "64", "0"},
                          Case{"7", "256", "7", "256"}, Case{"letters", "x", "7", "256"}})
    {
        SCOPED_TRACE(std::string(c.audio) + " " + c.midi);
        window->getAudioBox()->ChangeValue(c.audio);
        window->getMIDIBox()->ChangeValue(c.midi);
        wxCommandEvent click(wxEVT_MENU, ReWireDevicesConfigGUI::applyId);
        window->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(window->getAudioBox()->GetValue(), c.shownAudio);
        EXPECT_EQ(window->getMIDIBox()->GetValue(), c.shownMIDI);
        // Indexing gives 0 for a missing key, which matches none of the expected audio texts, so a
        // value that was not written fails too.
        EXPECT_EQ(std::to_string(store.ints["ReWireDevices.Synth A.AudioChannels"]), c.shownAudio);
    }
    // Uses count, because indexing would create the entry it looks for. Applying row 0 must not
    // write to the program's own device.
    EXPECT_EQ(store.ints.count("ReWireDevices.Trunel.AudioChannels"), 0u);

    // The close box hides it; what it shows stays.
    window->Close();
    test::pumpEvents(50);
    EXPECT_FALSE(window->IsShown());
    window->Show();
    test::pumpEvents(50);
    // Hiding and showing again keeps the selection and the applied value.
    EXPECT_EQ(window->getAudioBox()->GetValue(), "7");

    // State 0 under the selected mask deselects the row. The fields go back to disabled and the
    // audio box to 0.
    window->getList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    test::pumpEvents(100);
    EXPECT_FALSE(window->getAudioBox()->IsEnabled());
    EXPECT_EQ(window->getAudioBox()->GetValue(), "0");
    // Close merely hides this window, so the test has to destroy it explicitly.
    window->Destroy();
    test::pumpEvents(20);
}

// The frame cannot be resized: at its default size and at a smaller stored
// one, the fields and "Apply" lie inside it.
TEST(ReWireDevicesWindow, ItsFieldsAndApplyLieInsideTheFrame)
{
    test::FakeReWireDirectory directory({{"Synth A", 64, true}});
    test::FakeStore store;
    auto* window = new ReWireDevicesConfigGUI(nullptr, wxDefaultPosition, wxSize(300, 400),
                                              wxDEFAULT_FRAME_STYLE, directory, store);
    window->Show();
    // A width of -1 marks the pass that leaves the constructor's size alone; the second pass then
    // shrinks the same window to 100 by 100.
    for (const wxSize& size : {wxSize(-1, -1), wxSize(100, 100)})
    {
        SCOPED_TRACE(size.x);
        if (size.x > 0)
            window->SetSize(size);
        test::pumpEvents(100);
        const wxRect inside(window->GetClientAreaOrigin(), window->GetClientSize());
        for (wxWindow* control :
             {static_cast<wxWindow*>(window->getAudioBox()), static_cast<wxWindow*>(window->getMIDIBox()),
              window->FindWindow(ReWireDevicesConfigGUI::applyId)})
        {
            ASSERT_NE(control, nullptr);
            // Goes through screen coordinates, so a control is measured against the frame whatever
            // window its direct parent is.
            const wxRect shown(window->ScreenToClient(control->GetScreenPosition()), control->GetSize());
            EXPECT_TRUE(inside.Contains(shown))
                << control->GetName() << " at " << shown.x << "," << shown.y << " " << shown.width << "x"
                << shown.height << " in " << inside.width << "x" << inside.height;
        }
    }
    window->Destroy();
    test::pumpEvents(20);
}

// Over the mixer manager and the fake link library: the program's own device
// is left out, and the audio channels are held to the device's own 4.
TEST(ReWireDevicesWindow, OverTheMixerManagerItShowsTheLibrarysDevicesAndTheirChannelCount)
{
    // Set before init, so that the manager finds the fake library when it starts. The folders are
    // emptied again at the end, as they are shared with other tests.
    setReWireLibraryFolders({TRUNEL_FAKE_LINK_GOOD});
    ReWireManager& manager = ReWireManager::instance();
    manager.init(44100, 256);
    // Two devices are known to the manager, the program's own and "Synth A"; the list below shows
    // one of them.
    ASSERT_EQ(manager.getNumDevices(), 2u);
    ReWireManagerDirectory directory(manager);
    test::FakeStore store;
    auto* window = new ReWireDevicesConfigGUI(nullptr, wxDefaultPosition, wxSize(300, 400),
                                              wxDEFAULT_FRAME_STYLE, directory, store);
    window->Show();
    test::pumpEvents(100);
    ASSERT_EQ(window->getList()->GetItemCount(), 1);
    EXPECT_EQ(window->getList()->GetItemText(0), "Synth A");
    window->getList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    test::pumpEvents(100);
    EXPECT_EQ(window->getAudioBox()->GetValue(), "4");
    // 100 exceeds the 4 channels the library reports, so Apply puts 4 in the box and in the store.
    window->getAudioBox()->ChangeValue("100");
    wxCommandEvent click(wxEVT_MENU, ReWireDevicesConfigGUI::applyId);
    window->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(window->getAudioBox()->GetValue(), "4");
    EXPECT_EQ(store.ints["ReWireDevices.Synth A.AudioChannels"], 4);
    window->Destroy();
    test::pumpEvents(20);
    // The directory refers to the manager, so the window is destroyed and its deletion pumped
    // before the manager goes.
    ReWireManager::destroy();
    setReWireLibraryFolders({});
}

} // namespace zentor
