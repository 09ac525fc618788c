// The VST 3 editor window's commands through the real program, on the
// editor test bundle (its main input times "Gain", a click in its view
// edits "Gain" to 0.25): the click heard at -12 dB in the JACK recording, a
// preset saved and brought back through the window's buttons and its menu
// after OSC changed the gain, a controller learned for the mode, the
// window's place kept across a close, a save and a reopening of the patch,
// and the click on a box no block runs kept by the saved patch.

#include "../plugins/vst3/VST3RecorderRecord.h"
#include "DocumentCompare.h"
#include "PluginProgramRows.h"

#include "engine/DeviceManager.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/plugins/NativeWindow.h"
#include "gui/plugins/VST3GUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/ModalDialog.h"
#include "gui/widgets/ZPullUpButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "plugins/vst3/TrunelVST3.h"
#include "support/JackMIDIClient.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zentor::test
{
namespace
{

// A quarter of the gain: -12.04 dB.
const double kQuarterGainDb = 20.0 * std::log10(0.25);

// What the bundle's controller last had of "Gain"; NaN when it never had
// one or the library is not loaded.
double controllerGain(const std::string& libraryPath)
{
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return std::nan("");
    auto shared = reinterpret_cast<RecorderShared* (*)()>(dlsym(handle, "trunelTestRecorder"));
    double value = std::nan("");
    if (shared)
    {
        const uint64_t bits = shared()->controllerValues[1].load();
        if (bits != ~uint64_t(0))
            std::memcpy(&value, &bits, sizeof value);
    }
    dlclose(handle);
    return value;
}

// What the first file dialog and the first text entry dialog shown while it
// lives were opened with.
class OpenedDialogs : public wxModalDialogHook
{
public:
    OpenedDialogs() { Register(); }
    ~OpenedDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog); files && !fileSeen)
        {
            fileSeen = true;
            folder = files->GetDirectory().utf8_string();
            message = files->GetMessage().utf8_string();
        }
        if (auto* entry = dynamic_cast<TextEntryDialog*>(dialog); entry && !entrySeen)
        {
            entrySeen = true;
            title = entry->GetTitle().utf8_string();
            proposed = entry->getValue().utf8_string();
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

    bool fileSeen = false;
    std::string folder;
    std::string message;
    bool entrySeen = false;
    std::string title;
    std::string proposed;
};

class ProgramVST3Editor : public ::testing::Test
{
protected:
    // A tone of 997 Hz at a quarter of full scale through the editor
    // bundle's module "Room" into the JACK device, with the MIDI input of
    // the test's JACK client beside it when asked; the module, null when
    // it did not load.
    TrunelVST3* openRoom(const std::string& fileName, bool withKeys)
    {
        scanWithOnly(program, "Editor", "Editor");
        if (!program.jackDevice(device, deviceName))
            return nullptr;
        std::vector<std::string> elements{
            moduleElement("UID_2", "com.zentor.Constant", "Frequency", -300, -150,
                          parameterElement(1, "997")),
            moduleElement("UID_4", "com.zentor.Constant", "Level", -300, -60, parameterElement(1, "0.25")),
            moduleElement("UID_6", "com.zentor.Oscillator", "Tone", -150, -100),
            moduleElement("UID_3", kModuleClass, "Room", 20, 0),
            moduleElement("UID_5", device, "Out", 200, 150),
            linkElement("UID_2", 0, "UID_6", 0),
            linkElement("UID_4", 0, "UID_6", 1),
            linkElement("UID_6", 0, "UID_3", 0),
            linkElement("UID_3", 0, "UID_5", 0),
        };
        if (withKeys)
            elements.insert(elements.begin() + 5,
                            moduleElement("UID_7", "MidiInput_0", Program::midiKeysPort, -250, 150));
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        const std::string path = program.openThroughOSC(fileName, patchDocument("VST3 editor", elements));
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
        if (path.empty())
            return nullptr;
        program.waitUntil(
            [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000);
        auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Room"));
        return module && module->isActive() ? module : nullptr;
    }

    VST3GUI* openWindow(TrunelVST3& module)
    {
        doubleClickBox(program, module.getName());
        VST3GUI* window = nullptr;
        program.waitUntil(
            [&]
            {
                window = dynamic_cast<VST3GUI*>(module.getGUI());
                return window && window->IsShown() && bundleValue(module.getLibraryPath(), "attached") > 0;
            });
        if (window)
        {
            window->Raise();
            program.pump(300);
        }
        return window;
    }

    // The module's "Gain" set through its OSC address.
    void gainByOSC(TrunelVST3& module, float value)
    {
        std::string address;
        for (const std::string& method : program.oscMethods())
            if (method.find(module.getName()) != std::string::npos && method.size() > 5 &&
                method.compare(method.size() - 5, 5, "/Gain") == 0)
                address = method;
        ASSERT_FALSE(address.empty()) << "no OSC address for " << module.getName() << "'s Gain";
        ASSERT_TRUE(program.sendOSC(address, {value}));
        Parameter* gain = module.getParameter(1);
        ASSERT_NE(gain, nullptr);
        EXPECT_TRUE(program.waitUntil([&] { return std::fabs(gain->toNormalized() - value) < 1e-6; }))
            << "Gain at " << gain->toNormalized();
        program.pump(200);
    }

    void press(VST3GUI& window, int id)
    {
        wxWindow* button = window.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        program.click(centreOf(button));
        program.pump(200);
    }

    // A drop-down's choice as the toolkit reports it.
    void choose(Choice* choice, int index)
    {
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->ProcessWindowEvent(event);
        program.pump(100);
    }

    Program& program = Program::get();
    std::string device;
    std::string deviceName;
};

// The click, then "Save", "Warm", Enter; OSC turns the gain up, the menu's
// "Warm" brings the quarter back, and so does "Load" with the file.
TEST_F(ProgramVST3Editor, AClickInTheViewIsHeardAndAPresetSavedThroughTheWindowBringsItBack)
{
    // (The palette and the cabling by mouse of a VST 3 module are the
    // biquad row's.)
    TrunelVST3* module = openRoom("vst3-editor-presets.trunel", false);
    ASSERT_NE(module, nullptr) << program.logText();
    VST3GUI* window = openWindow(*module);
    ASSERT_NE(window, nullptr) << "no editor window\n" << program.logText();
    EXPECT_NE(window->GetTitle().utf8_string().find(module->getName()), std::string::npos);
    // The view's own X window, mapped, fills the panel.
    {
        auto* display = static_cast<Display*>(nativeDisplay());
        ASSERT_NE(display, nullptr);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display, window->nativeWindow(), &root, &parent, &children, &count));
        const wxSize panel = window->viewPanel()->GetSize();
        bool filled = false;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes child{};
            filled = filled ||
                     (XGetWindowAttributes(display, children[i], &child) && child.map_state == IsViewable &&
                      child.width == panel.GetWidth() && child.height == panel.GetHeight());
        }
        EXPECT_TRUE(filled) << "no window of the view in the panel, among " << count;
        if (children)
            XFree(children);
    }

    // OSC reaches the controller and the processor.
    const std::string library = module->getLibraryPath();
    gainByOSC(*module, 1.0f);
    EXPECT_DOUBLE_EQ(controllerGain(library), 1.0);
    const double full = recordedLevel(program);
    ASSERT_FALSE(std::isnan(full)) << "no sound at the JACK port\n" << program.logText();
    EXPECT_NEAR(full, 20.0 * std::log10(0.25 / std::sqrt(2.0)), 0.5);

    const int64_t clicks = bundleValue(library, "clicks");
    program.click(centreOf(window->viewPanel()));
    ASSERT_TRUE(program.waitUntil([&] { return bundleValue(library, "clicks") > clicks; }, 3000))
        << "the view saw no click";
    program.pump(200);
    EXPECT_NEAR(recordedLevel(program) - full, kQuarterGainDb, 0.1);

    // Saved under the proposed name typed over: the presets button shows
    // the current entry, which is proposed.
    ASSERT_TRUE(window->presetButton()->IsEnabled());
    const std::string current = window->presetLabel();
    EXPECT_FALSE(current.empty());
    {
        OpenedDialogs opened;
        program.answerText("Warm");
        press(*window, PluginEditorId::Save);
        EXPECT_TRUE(opened.entrySeen);
        EXPECT_EQ(opened.title, "Save VST3 Preset");
        EXPECT_EQ(opened.proposed, current);
    }
    std::string folder;
    ASSERT_TRUE(module->presetFolder(0, folder, false));
    const std::string warm = folder + "/Warm.vstpreset";
    EXPECT_EQ(folder, std::string(std::getenv("HOME")) + "/.vst3/presets/Test Vendor/Editor");
    ASSERT_TRUE(program.waitUntil([&] { return std::filesystem::exists(warm); }, 3000)) << warm;
    EXPECT_TRUE(program.waitUntil([&] { return window->presetLabel() == "Warm"; }, 2000))
        << "the presets button shows \"" << window->presetLabel() << "\"";
    EXPECT_TRUE(window->presetButton()->IsEnabled());

    // The menu's item, chosen as the menu sends it.
    gainByOSC(*module, 1.0f);
    wxMenuItem* item = nullptr;
    ASSERT_NE(window->presetMenu(), nullptr);
    for (wxMenuItem* entry : window->presetMenu()->GetMenuItems())
        if (entry->GetItemLabelText() == "Warm")
            item = entry;
    ASSERT_NE(item, nullptr) << "the preset menu has no \"Warm\"";
    wxCommandEvent chosen(wxEVT_MENU, item->GetId());
    chosen.SetEventObject(window);
    window->ProcessWindowEvent(chosen);
    EXPECT_EQ(window->presetLabel(), "Warm");
    ASSERT_TRUE(program.waitUntil(
        [&] { return std::fabs(module->getParameter(1)->toNormalized() - 0.25) < 1e-6; }, 3000))
        << "Gain at " << module->getParameter(1)->toNormalized();
    program.pump(200);
    EXPECT_NEAR(recordedLevel(program) - full, kQuarterGainDb, 0.1);
    EXPECT_DOUBLE_EQ(controllerGain(library), 0.25);

    // "Load" with the file typed into its dialog.
    gainByOSC(*module, 1.0f);
    {
        OpenedDialogs opened;
        program.answerFileDialog(warm);
        press(*window, PluginEditorId::Load);
        EXPECT_TRUE(opened.fileSeen);
        EXPECT_EQ(opened.folder, folder);
        EXPECT_EQ(opened.message, "Select a file");
    }
    ASSERT_TRUE(program.waitUntil(
        [&] { return std::fabs(module->getParameter(1)->toNormalized() - 0.25) < 1e-6; }, 3000))
        << "Gain at " << module->getParameter(1)->toNormalized();
    program.pump(200);
    EXPECT_NEAR(recordedLevel(program) - full, kQuarterGainDb, 0.1);
    EXPECT_FALSE(module->hasViewFaulted());
    module->closeGUI();
    program.pump(100);
    openEmptyPatch(program);
}

// A box no cable reaches, so that no block runs it: the click in its view
// edits "Gain" to 0.25, the window is closed and the patch saved; opened
// again the box has that gain, and saved again the document is the same.
TEST_F(ProgramVST3Editor, AClickInTheViewOfAnUncabledBoxIsKeptBySaveAndReopen)
{
    scanWithOnly(program, "Editor", "Editor");
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string opened = program.openThroughOSC(
        "vst3-editor-alone.trunel",
        patchDocument("VST3 editor alone", {moduleElement("UID_3", kModuleClass, "Room", 20, 0)}));
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    ASSERT_FALSE(opened.empty()) << program.logText();
    auto* module = dynamic_cast<TrunelVST3*>(program.findModule("Room"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();
    gainByOSC(*module, 1.0f);
    VST3GUI* window = openWindow(*module);
    ASSERT_NE(window, nullptr) << "no editor window\n" << program.logText();
    const std::string library = module->getLibraryPath();
    const int64_t clicks = bundleValue(library, "clicks");
    program.click(centreOf(window->viewPanel()));
    ASSERT_TRUE(program.waitUntil([&] { return bundleValue(library, "clicks") > clicks; }, 3000))
        << "the view saw no click";
    program.pump(200);
    module->closeGUI();
    program.pump(200);
    const std::string folder = program.scratchFolder("vst3-editor-alone");
    const std::string first = folder + "/first.trunel";
    ASSERT_TRUE(program.saveAs(first));

    openEmptyPatch(program);
    ASSERT_TRUE(program.openPatch(first)) << program.logText();
    module = dynamic_cast<TrunelVST3*>(program.findModule("Room"));
    ASSERT_TRUE(module && module->isActive()) << program.logText();
    EXPECT_TRUE(program.waitUntil(
        [&] { return std::fabs(module->getParameter(1)->toNormalized() - 0.25) < 1e-6; }, 3000))
        << "Gain at " << module->getParameter(1)->toNormalized();
    const std::string second = folder + "/second.trunel";
    ASSERT_TRUE(program.saveAs(second));
    EXPECT_EQ(documentDifference(first, second,
                                 {{"/BoardLayout/TrunelGroup/Trunel/Parameter", "1", "#text",
                                   "the module's own parameters take the plug-in's values when its state "
                                   "is loaded, not at its editor's edits"}}),
              "");
    openEmptyPatch(program);
}

// The window left open at a save: the patch says it is open and how large
// it is; opened again it shows the window, and saved again the document is
// the same.
TEST_F(ProgramVST3Editor, AWindowLeftOpenAtASaveIsOpenAgainWithItsSize)
{
    TrunelVST3* module = openRoom("vst3-editor-open.trunel", false);
    ASSERT_NE(module, nullptr) << program.logText();
    VST3GUI* window = openWindow(*module);
    ASSERT_NE(window, nullptr) << "no editor window\n" << program.logText();
    const wxRect shown = window->GetScreenRect();
    const std::string folder = program.scratchFolder("vst3-open-editor");
    const std::string first = folder + "/first.trunel";
    ASSERT_TRUE(program.saveAs(first));
    std::ifstream in(first);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t gui = text.find("<Gui ", text.find("<Trunel id=\"UID_3\""));
    ASSERT_NE(gui, std::string::npos) << text;
    const std::string element = text.substr(gui, text.find("</Gui>", gui) - gui);
    EXPECT_NE(element.find("hidden=\"false\""), std::string::npos) << element;
    EXPECT_NE(element.find(" w=\"" + std::to_string(shown.GetWidth()) + "\""), std::string::npos)
        << element << " for " << shown.GetWidth() << " x " << shown.GetHeight();
    EXPECT_NE(element.find(" h=\"" + std::to_string(shown.GetHeight()) + "\""), std::string::npos) << element;

    module->closeGUI();
    program.pump(200);
    ASSERT_TRUE(program.openPatch(first));
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            auto* again = dynamic_cast<TrunelVST3*>(program.findModule("Room"));
            auto* reopened = again ? dynamic_cast<VST3GUI*>(again->getGUI()) : nullptr;
            return reopened && reopened->IsShown();
        },
        8000))
        << "the window did not open with the patch";
    program.pump(300);
    const std::string second = folder + "/second.trunel";
    ASSERT_TRUE(program.saveAs(second));
    EXPECT_EQ(documentDifference(first, second), "");
    if (Trunel* again = program.findModule("Room"))
        again->closeGUI();
    program.pump(100);
    openEmptyPatch(program);
}

// "MIDI Learn", "Mute" in Mode, CC 7 from a JACK MIDI client: the status
// shows the link and learning goes on; 127 gives Bypass. Moved, closed by
// its close box, saved and opened again: the link, the place and the level.
TEST_F(ProgramVST3Editor, ALearnedControllerThePlaceAndTheLevelAreKeptAcrossCloseSaveAndReopen)
{
    JackMIDIClient* keys = program.midiKeys();
    ASSERT_NE(keys, nullptr) << "the program lists no MIDI input of the test's\n" << program.logText();
    TrunelVST3* module = openRoom("vst3-editor-learn.trunel", true);
    ASSERT_NE(module, nullptr) << program.logText();
    auto* input = dynamic_cast<MIDIParamsSource*>(program.findModule(Program::midiKeysPort));
    ASSERT_NE(input, nullptr) << "no MIDI input module for " << Program::midiKeysPort;
    program.pump(300);
    VST3GUI* window = openWindow(*module);
    ASSERT_NE(window, nullptr) << "no editor window\n" << program.logText();

    press(*window, PluginEditorId::MidiLearn);
    ASSERT_TRUE(program.waitUntil([&] { return window->learnSourceModule() == input; }, 3000))
        << "learning did not start";
    EXPECT_TRUE(window->learnButton()->isDown());
    Parameter* mode = module->getParameter(BuiltinParameter::Mode);
    ASSERT_NE(mode, nullptr);
    const int mute = window->modeChoice()->FindString("Mute");
    ASSERT_NE(mute, wxNOT_FOUND);
    choose(window->modeChoice(), mute);
    EXPECT_TRUE(
        program.waitUntil([&] { return window->statusText().utf8_string() == mode->getName(); }, 2000))
        << "the status shows \"" << window->statusText().utf8_string() << "\"";
    ParameterLinkList links;
    ASSERT_TRUE(program.waitUntil(
        [&]
        {
            keys->send({0xB0, 7, 10});
            program.pump(50);
            links.clear();
            ParameterPool::instance().getLinksOfParameter(mode, links);
            return !links.empty();
        },
        10000))
        << "no link; status \"" << window->statusText().utf8_string() << "\"";
    ASSERT_EQ(links.size(), 1u);
    ASSERT_NE(links[0].producer, nullptr);
    EXPECT_EQ(links[0].producer->getTrunel(), dynamic_cast<Trunel*>(input));
    EXPECT_TRUE(program.waitUntil(
        [&] {
            return window->statusText().utf8_string() ==
                   mode->getName() + " : " + links[0].producer->getName();
        },
        2000))
        << window->statusText().utf8_string();
    EXPECT_TRUE(window->isLearning());
    EXPECT_TRUE(window->learnButton()->isDown());
    keys->send({0xB0, 7, 127});
    EXPECT_TRUE(program.waitUntil([&] { return module->getProcessingMode() == ProcessingModeBypass; }, 3000));
    EXPECT_TRUE(
        program.waitUntil([&] { return window->modeChoice()->GetStringSelection() == "Bypass"; }, 3000))
        << window->modeChoice()->GetStringSelection();
    keys->send({0xB0, 7, 0});
    EXPECT_TRUE(
        program.waitUntil([&] { return module->getProcessingMode() == ProcessingModeProcess; }, 3000));
    press(*window, PluginEditorId::MidiLearn);
    EXPECT_FALSE(window->isLearning());

    gainByOSC(*module, 1.0f);
    const double full = recordedLevel(program);
    ASSERT_FALSE(std::isnan(full)) << "no sound at the JACK port\n" << program.logText();
    gainByOSC(*module, 0.25f);

    const wxPoint place(310, 220);
    window->Move(place);
    program.pump(300);
    ASSERT_EQ(window->GetScreenPosition(), place);
    ASSERT_TRUE(sendCloseBox(window));
    ASSERT_TRUE(program.waitUntil([&] { return module->getGUI() == nullptr; }, 3000)) << "the window stays";
    EXPECT_FALSE(isOpenUI(*module));
    const std::string saved = program.scratchFolder("vst3-editor") + "/learned.trunel";
    ASSERT_TRUE(program.saveAs(saved));

    openEmptyPatch(program);
    ASSERT_TRUE(program.openPatch(saved));
    module = nullptr;
    ASSERT_TRUE(program.waitUntil(
        [&]
        { return (module = dynamic_cast<TrunelVST3*>(program.findModule("Room"))) && module->isActive(); }))
        << "the saved patch has no Room\n"
        << program.logText();
    links.clear();
    ParameterPool::instance().getLinksOfParameter(module->getParameter(BuiltinParameter::Mode), links);
    ASSERT_EQ(links.size(), 1u) << "the learned link is gone";
    EXPECT_NEAR(module->getParameter(1)->toNormalized(), 0.25, 1e-6);
    window = openWindow(*module);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetScreenPosition(), place);
    EXPECT_NEAR(recordedLevel(program) - full, kQuarterGainDb, 0.1);
    keys->send({0xB0, 7, 127});
    EXPECT_TRUE(program.waitUntil([&] { return module->getProcessingMode() == ProcessingModeBypass; }, 3000));
    keys->send({0xB0, 7, 0});
    module->closeGUI();
    program.pump(100);
    openEmptyPatch(program);
}

} // namespace
} // namespace zentor::test
