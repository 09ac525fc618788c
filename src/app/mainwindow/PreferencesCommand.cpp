/*
 * Ties the preferences dialog to the running program through one adapter that implements each
 * interface the dialog calls. showPreferences keeps the adapter, the store and the service record
 * on its stack, which works because the dialog runs modally inside that call. The ReWire window is
 * not modal and outlives the function that makes it, so its store is static. Its caller has to
 * pair making it with closeReWireDevicesWindow, which saves the geometry restored next time.
 */
#include "app/mainwindow/PreferencesCommand.h"

#include "app/mainwindow/MainWindow.h"
#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "canvas/Cable.h"
#include "canvas/PatchWindow.h"
#include "canvas/Skin.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "factory_binder/ReWireDirectory.h"
#include "foundation/Translation.h"
#include "gui/dialogs/PreferencesDialog.h"
#include "gui/dialogs/ReWireDevicesConfigGUI.h"
#include "gui/dialogs/SkinArchiveZip.h"
#include "platform/dialogs/FileDialogHost.h"

#include <cstdio>

namespace zentor
{

namespace
{

// One object fills four roles, so four pointers in the service record lead to it. It only refers
// to the window and the application state, and both must outlive it.
class ProgramPreferences : public DSPResetter, public PluginLists, public UIEffects, public SkinInstallHost
{
public:
    ProgramPreferences(TrunelMainWindow& window, const ApplicationState& application)
        : window(window), application(application)
    {
    }

    // --- DSPResetter ---
    void resetStaticDSP(int sampleRate, int blockSize, int fftSize, int overlap, int higherPrecision,
                        bool pause) override
    {
        // Asked for on each call rather than kept, so a change of instance while the dialog is up
        // is noticed.
        TrunelInstance* instance = application.getTrunelInstance();
        if (!instance)
            return;
        instance->resetStaticDSP(sampleRate, blockSize, fftSize, overlap, higherPrecision, pause);
        // Read back after the reset, so the text gives the settings the instance now reports, not
        // those requested, for example "44100 Hz, 512 frames".
        if (const DSPInfo* settings = instance->getDSPInfo())
        {
            char text[96];
            std::snprintf(text, sizeof text, "%u Hz, %u %s", settings->sampleRateInt, settings->blockSize,
                          translate("frames").c_str());
            window.setLastError(text);
        }
    }

    // --- PluginLists ---
    void rescanPlugins() override { Factory::instance().rescanPlugins(); }
    void relistVSTPlugins() override { Factory::instance().reloadVSTPlugins(); }

    // --- UIEffects ---
    void showInformation(const std::string& text) override { window.getDialogs().showError(text, true); }
    void loadSkin(const std::string& name) override { Skin::instance().load(name); }
    void reloadSkin() override
    {
        // There may be no patch window; the skin is then left without fonts to reload here.
        if (canvas::PatchWindow* patch = window.getPatchWindow())
            patch->reloadFonts();
    }
    void redraw() override
    {
        if (canvas::PatchWindow* patch = window.getPatchWindow())
            patch->requestRefresh();
    }
    void setCableSegments(int count) override { canvas::Cable::setSegmentCount(count); }
    void setWheelZoom(bool on) override
    {
        if (canvas::PatchWindow* patch = window.getPatchWindow())
            patch->setMouseWheelAsZoom(on);
    }
    // The qualification is needed: the bare name would find this member function and call itself
    // without end.
    void setRestartAudioOnResume(bool on) override { zentor::setRestartAudioOnResume(on); }

    // --- SkinInstallHost ---
    bool chooseArchives(std::vector<std::string>* paths) override
    {
        platform::FileDialogHost* host = platform::fileDialogHost();
        // Without a host the answer is false and paths stays untouched.
        if (!host)
            return false;
        platform::FileDialogHost::FileRequest request;
        request.dialog = platform::FileDialogHost::FileDialog::OpenSeveral;
        request.title = translate("Select a file");
        request.filter = "Zip files (*.zip)|*.zip";
        return host->chooseFiles(request, paths);
    }
    void showMessage(const std::string& text, bool information) override
    {
        window.getDialogs().showError(text, information);
    }
    bool dataFolder(int index, std::string* folder) override
    {
        return application.getDataDirectory(index, folder);
    }
    void setSkinLocation(const std::string& name, int folderIndex) override
    {
        Skin::instance().setSkinLocation(name, folderIndex);
    }
    SkinArchiveOpener& archives() override { return zipArchives; }
    SkinFileWriter& files() override { return diskFiles; }

private:
    TrunelMainWindow& window;
    const ApplicationState& application;
    // Handed out by reference through archives(), so it must live as long as the adapter.
    ZipSkinArchives zipArchives;
    DiskSkinFiles diskFiles;
};

} // namespace

void showPreferences(TrunelMainWindow& window, const ApplicationState& application)
{
    ProgramPreferences program(window, application);
    PrefsStore store;
    PreferencesServices services;
    services.store = &store;
    services.slaveMode = application.isReWireMode();
    // Without an instance, or without its settings, the rate and block size keep the defaults of
    // PreferencesServices.
    if (TrunelInstance* instance = application.getTrunelInstance())
        if (const DSPInfo* settings = instance->getDSPInfo())
        {
            services.sampleRate = static_cast<int>(settings->sampleRateInt);
            services.blockSize = static_cast<int>(settings->blockSize);
        }
    services.dsp = &program;
    services.plugins = &program;
    services.ui = &program;
    Skin::instance().getSkinNames(services.skinNames);
    services.skins = &program;
    PrefDialog* dialog = makePreferencesDialog(&window, services);
    // Blocks until the dialog is closed, which keeps the locals it points to alive while it is in
    // use.
    dialog->ShowModal();
    // Leaving the modal loop only hides a wxDialog, so it has to be destroyed explicitly.
    dialog->Destroy();
}

ReWireDevicesConfigGUI* makeReWireDevicesWindow(TrunelMainWindow& window, const ApplicationState& application)
{
    ReWireDirectory* directory = getReWireDirectory();
    // The null test comes before the device count, which is read through the pointer.
    if (application.isReWireMode() || !directory || directory->getNumDevices() == 0)
        return nullptr;
    // The window keeps using the store after this function returns, so a local one would be gone
    // too early.
    static PrefsStore store;
    auto* devices = new ReWireDevicesConfigGUI(&window, wxDefaultPosition, wxSize(300, 400),
                                               ApplicationState::toolFrameStyle(), *directory, store);
    restoreFrameGeometry(devices);
    return devices;
}

void closeReWireDevicesWindow(ReWireDevicesConfigGUI* devices)
{
    // Null is accepted, so the result of makeReWireDevicesWindow can be passed on unchecked.
    if (!devices)
        return;
    // Has to come first, while the window still has a geometry to read.
    saveFrameGeometry(devices);
    devices->Destroy();
}

} // namespace zentor
