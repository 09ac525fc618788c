#include "PluginProgramRows.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ModulePalette.h"
#include "canvas/PatchWindow.h"
#include "engine/DeviceManager.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "model/parameters/Parameter.h"
#include "plugins/vst2/VSTFactory.h"
#include "plugins/vst3/VST3Factory.h"
#include "support/SignalAnalysis.h"

#include <wx/uiaction.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>

namespace zentor::test
{

std::vector<float> recordedSound(Program& program, size_t port)
{
    JackRecorder recorder(program.jackServerName(), 44100 * 4);
    if (!recorder.isActive() || !program.waitUntil(
                                    [&]
                                    {
                                        const std::vector<std::string> outputs =
                                            recorder.foreignPorts(JackPortIsOutput);
                                        if (outputs.size() > port && !recorder.isFed())
                                            recorder.connect(outputs[port], recorder.portName());
                                        return recorder.firstSound() < recorder.recorded() &&
                                               recorder.recorded() >= recorder.firstSound() + 24000;
                                    },
                                    10000))
        return {};
    const std::vector<float> samples = recorder.take();
    return std::vector<float>(samples.begin() + long(recorder.firstSound()), samples.end());
}

double recordedLevel(Program& program, size_t port)
{
    const std::vector<float> sound = recordedSound(program, port);
    return sound.size() < 4096 + 16384 ? std::nan("") : 20.0 * std::log10(rms(sound, 4096, 16384));
}

std::string vst2IdentifierOf(const std::string& libraryPath)
{
    for (TrunelFactory* factory : Factory::instance().getFactories())
        if (auto* vst = dynamic_cast<VSTFactory*>(factory))
            for (const auto& [description, path] : vst->getDescriptionTable())
                if (path == libraryPath)
                    return description.identifier;
    return std::string();
}

VST3Factory* programVST3Factory()
{
    for (TrunelFactory* factory : Factory::instance().getFactories())
        if (auto* vst3 = dynamic_cast<VST3Factory*>(factory))
            return vst3;
    return nullptr;
}

bool sawMessage(Program& program, const std::vector<std::string>& parts)
{
    for (const SeenDialog& dialog : program.dialogs())
    {
        bool all = dialog.kind == "message box";
        for (const std::string& part : parts)
            all = all && dialog.text.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

// The module's test bundles all name one class: the user's folder holds one
// of them at a time, and a scan puts that one into the palette.
const char kModuleClass[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

void scanWithOnly(Program& program, const std::string& bundle, const std::string& paletteName)
{
    const std::string folder = program.home() + "/vst3";
    for (const char* other : {"Gain", "Biquad", "Editor", "EditorFault-19"})
        std::filesystem::remove(folder + "/" + other + ".vst3");
    std::filesystem::create_directory_symlink(
        std::string(TRUNEL_VST3_TEST_BUNDLE_DIR) + "/" + bundle + ".vst3", folder + "/" + bundle + ".vst3");
    ASSERT_TRUE(program.chooseMenu("Edit", "Scan plugins"));
    TrunelsTree* palette = program.window().getPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->findPath("VST3\tTest Vendor\t" + paletteName).IsOk())
        << "the palette lists no " << paletteName << "\n"
        << program.logText();
}

std::string openToneThrough(Program& program, const std::string& fileName, const std::string& device,
                            const std::string& pitch, const std::string& moduleName)
{
    std::vector<std::string> elements{
        moduleElement("UID_2", "com.zentor.Constant", "Frequency", -300, -150, parameterElement(1, pitch)),
        moduleElement("UID_4", "com.zentor.Constant", "Level", -300, -60, parameterElement(1, "0.25")),
        moduleElement("UID_6", "com.zentor.Oscillator", "Tone", -150, -100),
        moduleElement("UID_5", device, "Out", 200, 150),
        linkElement("UID_2", 0, "UID_6", 0),
        linkElement("UID_4", 0, "UID_6", 1),
    };
    if (!moduleName.empty())
    {
        elements.insert(elements.begin() + 4, moduleElement("UID_3", kModuleClass, moduleName, 20, 0));
        elements.push_back(linkElement("UID_6", 0, "UID_3", 0));
        elements.push_back(linkElement("UID_3", 0, "UID_5", 0));
    }
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC(fileName, patchDocument("VST3 tone", elements));
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    if (!path.empty())
        program.waitUntil(
            [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000);
    return path;
}

int64_t bundleValue(const std::string& libraryPath, const char* key)
{
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return -1;
    auto read = reinterpret_cast<int64_t (*)(const char*)>(dlsym(handle, "trunelTestValue"));
    const int64_t value = read ? read(key) : -1;
    dlclose(handle);
    return value;
}

void openEmptyPatch(Program& program)
{
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    EXPECT_FALSE(program.openThroughOSC("vst3-empty.trunel", patchDocument("Empty", {})).empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

void doubleClickBox(Program& program, const std::string& name)
{
    canvas::Body* body = program.bodyOf(name);
    ASSERT_NE(body, nullptr) << "no box " << name;
    program.focus(program.patchWindow());
    program.moveMouse(program.screenPointOf(*body));
    wxUIActionSimulator().MouseDblClick();
}

bool isOpenUI(Trunel& module)
{
    bool open = true;
    module.getParameter(BuiltinParameter::OpenUI)->getValue(open);
    return open;
}

} // namespace zentor::test
