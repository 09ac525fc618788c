/*
 * Connects the lower layers, which keep global slots for services they cannot make themselves,
 * with the application objects that fill them. One Parts structure owns those objects; the install
 * methods put their addresses into the slots in stages (canvas, idle scheduler, before the
 * factory, before the instance), and the remove methods empty the slots before the objects go. A
 * flag per stage makes a repeated removal do nothing, so the destructor can run all four. The
 * check for empty slots also looks at the running instance's window, through a pointer shared
 * within the file.
 */
#include "app/startup/ProgramSeams.h"

#include "app/documents/GroupPropertiesDialog.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MessageDialog.h"
#include "app/startup/AppFactoryEnvironment.h"
#include "app/startup/AppInstanceServices.h"
#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "app/startup/HIDBackends.h"
#include "app/windows/MediaPoolGUI.h"
#include "app/windows/MonitorGUI.h"
#include "app/windows/VST3EditorWindows.h"
#include "app/windows/VSTEditorWindows.h"
#include "canvas/CanvasServices.h"
#include "canvas/GLContextRelease.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/GroupProperties.h"
#include "canvas/commands/ToolkitClipboard.h"
#include "canvas/commands/WaitCursor.h"
#include "canvas/menus/MenuServices.h"
#include "canvas/menus/OSCTargetList.h"
#include "devices/DeviceModules.h"
#include "devices/ReWireManager.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/FactoryEnvironment.h"
#include "factory/PluginModuleMaker.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "factory_binder/ReWireDirectory.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/dialogs/CCChoiceDialogs.h"
#include "gui/dialogs/WaitDialogBox.h"
#include "gui/framework/GUIContainer.h"
#include "gui/framework/HostGUITimer.h"
#include "gui/framework/ProgressListenerDialog.h"
#include "gui/panels/PanelFactories.h"
#include "gui/panels/WaveViewWindows.h"
#include "gui/timeline/WaveView.h"
#include "media/MediaPool.h"
#include "model/editors/EditorHost.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/ParameterServices.h"
#include "model/parameters/PresetFileService.h"
#include "model/polyphony/VoiceCloner.h"
#include "model/services/MonitorWindowService.h"
#include "model/services/OSCModuleServices.h"
#include "model/services/ProgressWindowService.h"
#include "osc/OSCCommands.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/library/RenderingContextRelease.h"
#include "platform/seams/Seam.h"
#include "plugins/module/ModulePluginHosting.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst3/TrunelVST3.h"
#include "serialization/LoadPrompt.h"
#include "serialization/PatchServices.h"
#include "serialization/PresetSerializer.h"
#include "serialization/PresetSerializerService.h"
#include "serialization/VoiceDocumentCloner.h"
#include "serialization/WrapperModuleMaker.h"

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>

namespace zentor
{

namespace
{

// Both pointers are set by the ProgramSeams constructor and cleared by its destructor, unless a
// later object has taken over in between. The window checks below need runningState because they
// are made before any ProgramSeams exists.
const ProgramSeams* running = nullptr;
const ApplicationState* runningState = nullptr;

// The running instance's window, the one seam kept per instance.
TrunelMainWindow* runningWindow()
{
    // Null in three cases: no ProgramSeams, no running instance yet, or a main window that is
    // missing or of another type.
    const TrunelInstance* instance = runningState ? runningState->instance : nullptr;
    return instance ? dynamic_cast<TrunelMainWindow*>(instance->getMainWindow()) : nullptr;
}
// The answer comes from a call and not from a stored pointer, so it follows the instance of the
// moment; before the main window is made the seam counts as empty.
SeamCheck mainWindowSeam{"InstanceMainWindow", [] { return runningWindow() != nullptr; }};
// The canvas's status line, which its window gives its scene.
SeamCheck statusLineSeam{"canvas::Scene status line", []
                         {
                             // Each link of the chain may be missing while the window is being
                             // built, so each is tested before the next is asked.
                             TrunelMainWindow* window = runningWindow();
                             canvas::PatchWindow* patch = window ? window->getPatchWindow() : nullptr;
                             return patch && patch->getScene() && patch->getScene()->hasStatusLine();
                         }};

// The VST 2 module keeps presets of its plug-in's type.
bool isVSTModule(const Trunel& module)
{
    return dynamic_cast<const TrunelVST*>(&module) != nullptr;
}

// The patch files' door to the DSP workers.
class WorkerPoolForPatches : public PatchWorkerPool
{
public:
    void getAssignments(std::map<std::string, int32_t>& out) override
    {
        // Without a worker pool the map is left as the caller passed it, and an assignment read
        // from a patch is dropped.
        if (Singleton<DSPWorkerThreadPool>::exists())
            Singleton<DSPWorkerThreadPool>::instance().getAssignments(out);
    }
    void assignWorker(Trunel* module, int32_t worker) override
    {
        if (module && Singleton<DSPWorkerThreadPool>::exists())
            Singleton<DSPWorkerThreadPool>::instance().assignWorker(module, worker);
    }
};

// The patch files' door to the running instance: the offline mode a patch
// is saved with and reopens in, and whether it processes.
class InstanceForPatches : public PatchInstance
{
public:
    bool isOffline(TrunelContext& context) override
    {
        // A context that is no TrunelInstance has no offline mode and is answered with false;
        // setOffline likewise leaves it alone.
        auto* instance = dynamic_cast<TrunelInstance*>(&context);
        return instance && instance->isOffline();
    }
    void setOffline(TrunelContext& context, bool offline) override
    {
        auto* instance = dynamic_cast<TrunelInstance*>(&context);
        // Setting the mode the instance already has does nothing, so neither the window nor the
        // device manager is troubled when a patch reopens in the same mode.
        if (!instance || instance->isOffline() == offline)
            return;
        // The main window refuses a patch that cannot run offline and keeps
        // its menu in step; before it exists the instance and the device
        // manager take the mode.
        if (auto* window = dynamic_cast<TrunelMainWindow*>(instance->getMainWindow()))
        {
            window->setOffline(offline);
            return;
        }
        // Without a main window both holders of the mode have to be told here, or the instance and
        // the device manager would disagree.
        instance->setOffline(offline);
        if (Singleton<DeviceManager>::exists())
            Singleton<DeviceManager>::instance().setOffline(instance, offline);
    }
    bool isPlaying(TrunelContext& context) override
    {
        auto* instance = dynamic_cast<TrunelInstance*>(&context);
        return instance && Singleton<DeviceManager>::exists() &&
               Singleton<DeviceManager>::instance().isPlaying(instance, true);
    }
};

// What a load or save asks of the user, in the program's boxes and the
// toolkit's dialogs.
class ProgramLoadPrompt : public LoadPrompt
{
public:
    explicit ProgramLoadPrompt(const ApplicationState& state) : state(state) {}

    // The caller has logged an error already.
    void showMessage(const std::string& text, bool error) override
    {
        auto* box = new trunel::MessageDialog(nullptr, kMessageCaption, text,
                                              error ? trunel::MessageDialog::Error
                                                    : trunel::MessageDialog::Information);
        // A message can come before the timer runs, and the box then waits for the user. The
        // answer is kept in a variable so that removing the listener matches adding it, even if
        // the timer starts or stops while the box is open.
        const bool timed = HostGUITimer::exists() && HostGUITimer::instance().isStarted();
        if (timed)
        {
            HostGUITimer::instance().addGuiIdleListener(box);
            box->setAutoClose(true, kErrorAutoCloseMs);
        }
        box->showModal();
        if (timed)
            HostGUITimer::instance().removeGuiIdleListener(box);
        // The listener is gone by now, so the timer no longer holds the box when the toolkit
        // deletes it.
        box->Destroy();
    }
    bool askYesNo(const std::string& text, const std::string& title) override
    {
        return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), wxYES_NO | wxICON_QUESTION,
                            wxTheApp ? wxTheApp->GetTopWindow() : nullptr) == wxYES;
    }
    bool chooseFile(const std::string& title, const std::string& folder, const std::string& fileName,
                    const std::string& wildcard, std::string& path) override
    {
        wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString::FromUTF8(title),
                            wxString::FromUTF8(folder), wxString::FromUTF8(fileName),
                            wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                             : wxString::FromUTF8(wildcard),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        // After a cancelled dialog the caller's path keeps its value.
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = dialog.GetPath().utf8_string();
        return true;
    }
    void beginProgress(const std::string& title, const std::string& message, int maximum) override
    {
        // A window left from an earlier operation closes first. It also leaves the pointer null
        // when progress dialogs are turned off, and the later update and end calls then have
        // nothing to do.
        progress.reset();
        if (!state.showProgressDialogs)
            return;
        // A maximum of 0 or less becomes 1, so the range is never empty and a negative number does
        // not turn into a huge unsigned one.
        if (ProgressWindowService* service = getProgressWindowService())
            progress = service->openProgress(title, message, uint32_t(maximum > 0 ? maximum : 1));
    }
    bool updateProgress(int value, const std::string& message) override
    {
        // Without a window the answer is true. A value of -1 is passed on as 0, where a plain
        // conversion would give 4294967295.
        return !progress || progress->updateProgress(uint32_t(value > 0 ? value : 0), message);
    }
    void endProgress() override { progress.reset(); }

private:
    const ApplicationState& state;
    // Null while no progress is shown.
    std::unique_ptr<ProgressWindow> progress;
};

// The parameter pool's refusals (a link that exists or would close a
// circle): kind 0 is an error, logged and shown in the error box; any other
// kind is shown in the information box.
class ProgramErrorReporter : public ErrorReporter
{
public:
    void showError(const std::string& text, int kind, int) override
    {
        // The qualified name reaches the free function, which this member would otherwise hide.
        // Kind 0 becomes quiet = false, and the last argument is ignored.
        zentor::showError(text, kind != 0, kErrorAutoCloseMs);
    }
};

// The wave-view windows of the generic panel's "WaveView" buttons: tool
// frames of the program's style.
class OpenedWaveView : public WaveViewFrame, public WaveViewWindow
{
public:
    // The object is both the toolkit's frame and the small interface handed back to the panel, so
    // the panel can raise or close it without knowing the frame class.
    OpenedWaveView(wxWindow* parent, WaveViewParent& told)
        : WaveViewFrame(parent, &told, wxPoint(200, 200), wxSize(500, 250), wxString(), true,
                        ApplicationState::toolFrameStyle())
    {
    }
    WaveViewBase* view() override { return getView(); }
    void raise() override { Raise(); }
    void close() override
    {
        // The parent is forgotten first because the toolkit may put off deleting a frame until
        // later, when the parent that asked for the close can be gone already; the view must not
        // report to it then.
        getView()->forgetParent();
        Destroy();
    }
};

class WaveViewFrames : public WaveViewOpener
{
public:
    WaveViewWindow* open(wxWindow* parent, AudioDataProvider& provider, WaveViewParent& told) override
    {
        // Made with new and kept nowhere here: the toolkit deletes the frame after Destroy, so the
        // caller ends it with close and must not delete it.
        auto* frame = new OpenedWaveView(parent, told);
        // The data is given before the window shows, so the first painting already has it.
        frame->setAudioDataProvider(&provider);
        frame->Show();
        frame->Raise();
        return frame;
    }
};

// The media pool's files, for saving a group with its references.
class PoolPathsForMenus : public canvas::MediaPoolPaths
{
public:
    void getAllPaths(std::vector<std::string>& paths) override
    {
        // A program without a media pool adds no paths, and the caller's list stays as it was.
        if (Singleton<MediaPool>::exists())
            Singleton<MediaPool>::instance().getAllPaths(paths);
    }
};

// The toolkit's busy cursor, counting the times it was shown.
class CountedWaitCursor : public ProgramWaitCursor
{
public:
    void begin() override
    {
        // The toolkit counts nested busy cursors, so each begin needs its own end before the
        // normal cursor returns.
        wxBeginBusyCursor();
        ++shown;
    }
    void end() override { wxEndBusyCursor(); }
    int timesShown() const override { return shown; }

private:
    // Counts the calls of begin and never goes down: after two finished waits timesShown answers
    // 2, although no wait cursor is up.
    int shown = 0;
};

// The ReWire directory while the mixer side is off: no devices.
class NoReWireDevices : public ReWireDirectory
{
public:
    // With no devices there is no valid index, so the calls below ignore theirs and give empty
    // answers, and the two that would change something do nothing.
    uint32_t getNumDevices() override { return 0; }
    bool isDeviceOffered(uint32_t) override { return false; }
    std::string getDeviceName(uint32_t) override { return {}; }
    bool isDeviceFree(uint32_t) override { return false; }
    const void* getDeviceInfo(uint32_t) override { return nullptr; }
    void* getDeviceContext(uint32_t) override { return nullptr; }
    void setDeviceModule(uint32_t, Trunel*) override {}
    void claimDevice(uint32_t) override {}
};

// What the editor windows ask of the program.
EditorWindowServices editorWindowServices()
{
    // The functions stored here capture nothing, so the result can be copied and kept after this
    // call returns. installBeforeInstance asks for a fresh set for each of its three kinds of
    // editor window.
    EditorWindowServices services;
    services.showError = [](const std::string& text) { showError(text, false, kErrorAutoCloseMs); };
    services.presetsFolder = []
    {
        std::string folder;
        getPresetsDirectory(folder);
        // The presets folder may not have been made yet; an empty string then tells the caller
        // that there is none to start in.
        return wxFileName::DirExists(wxString::FromUTF8(folder)) ? folder : std::string();
    };
    // This is a value taken once, when the services are made. The wave-view windows ask for the
    // style anew per frame, so a changed setting reaches them first.
    services.frameStyle = ApplicationState::toolFrameStyle();
    services.chooseCCType = [](const std::string& name, int& ccType)
    {
        // The type is written only after OK, so cancelling keeps the caller's choice.
        CCTypeChoiceDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, name);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        ccType = dialog.getCCType();
        return true;
    };
    services.chooseLearnSource =
        [](const std::vector<std::string>& names, bool askType, int& chosen, int& ccType)
    {
        wxArrayString choices;
        // The choices keep the order of the names, so the dialog's selection can be used as an
        // index into the caller's list.
        for (const std::string& name : names)
            choices.Add(wxString::FromUTF8(name));
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        // Reset before either dialog opens, so the type is 0 when it is not asked for and also
        // after a cancel, while chosen keeps its value on a cancel.
        ccType = 0;
        if (!askType)
        {
            SingleCCChoiceDialog dialog(parent, choices);
            if (dialog.ShowModal() != wxID_OK)
                return false;
            chosen = dialog.getSelection();
            // A negative selection means that nothing was picked and counts as a cancel, even
            // though the dialog was closed with OK.
            return chosen >= 0;
        }
        SingleCCSourceChoiceDialog dialog(parent, choices);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        chosen = dialog.getSelection();
        ccType = dialog.getCCType();
        return chosen >= 0;
    };
    return services;
}

} // namespace

// Owns what the slots point to. Members held by value live as long as the ProgramSeams object;
// those behind a unique_ptr are made by an install method and released by the matching removal,
// after their slot has been emptied. Adding a seam therefore takes a member here, a line in an
// install method and one in its removal.
struct ProgramSeams::Parts
{
    explicit Parts(ApplicationState& state) : state(state), loadPrompt(state) {}

    // Held by reference, as in the load prompt and the environment made from it, so the state must
    // outlive this object.
    ApplicationState& state;
    canvas::CanvasServices canvasServices;
    std::unique_ptr<WxProgressWindowService> progressWindows;
    ApplicationDialogHost dialogs;
    ApplicationFileDialogHost fileDialogs;
    ProgramHIDBackends hidBackends;
    std::unique_ptr<AppFactoryEnvironment> factoryEnvironment;
    std::unique_ptr<AppInstanceServices> instanceServices;
    MonitorWindows monitorWindows;
    WorkerPoolForPatches workerPool;
    InstanceForPatches instanceForPatches;
    WrapperModuleMaker adapters;
    VoiceDocumentCloner voiceCloner;
    PresetSerializerService presetFiles;
    ProgramLoadPrompt loadPrompt;
    GroupPropertiesDialogPort groupProperties;
    std::unique_ptr<ContainerEditorHost> editorHost;
    std::unique_ptr<VSTProgramEditorWindows> vstEditors;
    std::unique_ptr<VST3ProgramEditorFrames> vst3Editors;
    GLibRunLoopDriver vst3RunLoop;
    WaveViewFrames waveViews;
    GenericPanelMaker genericPanels;
    ModulePanelMaker modulePanels;
    WindowWaitDialog waitDialog;
    ProgramErrorReporter errorReporter;
    PoolPathsForMenus poolPaths;
    MediaPoolFrames mediaPoolWindows;
    CountedWaitCursor waitCursor;
    NoReWireDevices noReWireDevices;
    // Each flag is set at the end of its install method and cleared by the removal. A removal
    // whose flag is not set returns at once, which allows shut-down to call it and the destructor
    // to call it again.
    bool canvasServicesInstalled = false;
    bool schedulerInstalled = false;
    bool factorySeams = false;
    bool instanceSeams = false;
};

ProgramSeams::ProgramSeams(ApplicationState& state) : parts(std::make_unique<Parts>(state))
{
    running = this;
    runningState = &state;
}

ProgramSeams::~ProgramSeams()
{
    // The order is the reverse of the stages: what the running instance uses goes first, then what
    // the factory uses, then the scheduler and the canvas services. Stages already removed or
    // never installed are skipped by their flags.
    removeAfterInstance();
    removeAfterFactory();
    removeIdleScheduler();
    removeCanvasServices();
    // If a second object was made meanwhile, the pointers belong to it and stay.
    if (running == this)
    {
        running = nullptr;
        runningState = nullptr;
    }
}

void ProgramSeams::installCanvasServices()
{
    // The canvas is given the address of this structure, so it is filled in place inside the parts
    // and not in a local variable.
    canvas::CanvasServices& services = parts->canvasServices;
    services.openMonitor =
        [](wxWindow* parent, Trunel& module, const canvas::MonitorChannels& counts, int& x, int& y)
    {
        auto* window = new MonitorGUI(parent, module, counts.audioInputs, counts.audioOutputs,
                                      counts.midiInputs, counts.midiOutputs, x, y);
        window->Show();
        window->Raise();
    };
    services.showError = [](const std::string& text) { showError(text, false, kErrorAutoCloseMs); };
    // The second argument is the quiet flag: true gives the information icon and writes no error
    // line, the reverse of the function above.
    services.showInformation = [](const std::string& text) { showError(text, true, kErrorAutoCloseMs); };
    canvas::setCanvasServices(&services);
    parts->canvasServicesInstalled = true;
}

void ProgramSeams::removeCanvasServices()
{
    if (!parts->canvasServicesInstalled)
        return;
    // The slot is emptied only if it still holds this object's services; another object's would
    // otherwise be thrown out.
    if (canvas::getCanvasServices() == &parts->canvasServices)
        canvas::setCanvasServices(nullptr);
    parts->canvasServicesInstalled = false;
}

void ProgramSeams::installIdleScheduler()
{
    setIdleScheduler(&HostGUITimer::instance());
    parts->schedulerInstalled = true;
}

void ProgramSeams::removeIdleScheduler()
{
    if (!parts->schedulerInstalled)
        return;
    // The timer can be gone by shut-down, so its existence is tested before its address is
    // compared.
    if (HostGUITimer::exists() && getIdleScheduler() == &HostGUITimer::instance())
        setIdleScheduler(nullptr);
    parts->schedulerInstalled = false;
}

void ProgramSeams::installBeforeFactory()
{
    // The service takes the setting as start-up read it, so this stage has to come after the state
    // is filled.
    parts->progressWindows = std::make_unique<WxProgressWindowService>(parts->state.showProgressDialogs);
    setProgressWindowService(parts->progressWindows.get());
    installDeviceModules();
    installModulePluginHosting();
    platform::setDialogHost(&parts->dialogs);
    platform::setFileDialogHost(&parts->fileDialogs);
    // The environment is made and installed in this stage because the module factory turns to it
    // for its group and plug-in factories; it has to be there before the factory is.
    parts->factoryEnvironment = std::make_unique<AppFactoryEnvironment>(parts->state);
    setFactoryEnvironment(parts->factoryEnvironment.get());
    setHIDBackendSource(&parts->hidBackends);
    // Plug-ins close from here on (a module deleted, the factory's end).
    platform::setRenderingContextRelease(&canvas::releaseCurrentGLContext);
    // The ReWire mixer side, when it started, installed its own.
    if (!getReWireDirectory())
        setReWireDirectory(&parts->noReWireDevices);
    parts->factorySeams = true;
}

void ProgramSeams::installBeforeInstance()
{
    // Installs itself, with the patch files' door to the media pool.
    parts->instanceServices = std::make_unique<AppInstanceServices>(parts->state);
    setMonitorWindowService(&parts->monitorWindows);
    // The constructor of AppInstanceServices has just put the media pool into the same record.
    // Reading it back and changing three entries keeps that one; writing a fresh record would lose
    // it.
    PatchServices services = getPatchServices();
    services.workerPool = &parts->workerPool;
    services.instance = &parts->instanceForPatches;
    services.adapters = &parts->adapters;
    setPatchServices(services);
    VoiceCloner::install(&parts->voiceCloner);
    setPresetFileService(&parts->presetFiles);
    // The serializer learns whether a module is a VST 2 plug-in by calling this function.
    PresetSerializer::setTrunelVSTTest(isVSTModule);
    setLoadPrompt(&parts->loadPrompt);
    canvas::setGroupPropertiesPort(&parts->groupProperties);
    canvas::setMediaPoolPaths(&parts->poolPaths);
    setMediaPoolWindowMaker(&parts->mediaPoolWindows);
    canvas::setWaitCursor(&parts->waitCursor);
    // Module destructors close their editors through it, so it stays until
    // the instance is gone.
    parts->editorHost = std::make_unique<ContainerEditorHost>(editorWindowServices());
    setEditorHost(parts->editorHost.get());
    // Each kind of editor window gets a set of services of its own, so they share no state through
    // it.
    parts->vstEditors = std::make_unique<VSTProgramEditorWindows>(editorWindowServices());
    setVSTEditorWindows(parts->vstEditors.get());
    parts->vst3Editors = std::make_unique<VST3ProgramEditorFrames>(editorWindowServices());
    setVST3EditorFrames(parts->vst3Editors.get());
    setVST3RunLoopDriver(&parts->vst3RunLoop);
    setWaveViewOpener(&parts->waveViews);
    setGenericPanelFactory(&parts->genericPanels);
    setModulePanelFactory(&parts->modulePanels);
    setWaitDialog(&parts->waitDialog);
    setErrorReporter(&parts->errorReporter);
    parts->instanceSeams = true;
}

// Meant for the time after the instance is deleted, since module destructors still reach for the
// editor host. Slots are emptied before the objects behind them are released, so none is left
// pointing at freed memory.
void ProgramSeams::removeAfterInstance()
{
    if (!parts->instanceSeams)
        return;
    // Slots are compared with this object's part first, here and in similar tests below, so that
    // something installed by others stays. The slots further down that are not compared are
    // emptied outright.
    if (getErrorReporter() == &parts->errorReporter)
        setErrorReporter(nullptr);
    if (getWaveViewOpener() == &parts->waveViews)
        setWaveViewOpener(nullptr);
    if (getModulePanelFactory() == &parts->modulePanels)
        setModulePanelFactory(nullptr);
    if (getGenericPanelFactory() == &parts->genericPanels)
        setGenericPanelFactory(nullptr);
    // This getter returns a reference, so the address of the result is what gets compared; the VST
    // 2 editor windows below work the same way.
    if (&getWaitDialog() == &parts->waitDialog)
        setWaitDialog(nullptr);
    if (getEditorHost() == parts->editorHost.get())
        setEditorHost(nullptr);
    // Released only after the slot is empty; the two editor window objects below follow the same
    // order.
    parts->editorHost.reset();
    if (&getVSTEditorWindows() == parts->vstEditors.get())
        setVSTEditorWindows(nullptr);
    parts->vstEditors.reset();
    if (getVST3EditorFrames() == parts->vst3Editors.get())
        setVST3EditorFrames(nullptr);
    parts->vst3Editors.reset();
    if (getVST3RunLoopDriver() == &parts->vst3RunLoop)
        setVST3RunLoopDriver(nullptr);
    if (canvas::getWaitCursor() == &parts->waitCursor)
        canvas::setWaitCursor(nullptr);
    if (getMediaPoolWindowMaker() == &parts->mediaPoolWindows)
        setMediaPoolWindowMaker(nullptr);
    if (canvas::getMediaPoolPaths() == &parts->poolPaths)
        canvas::setMediaPoolPaths(nullptr);
    canvas::setGroupPropertiesPort(nullptr);
    setLoadPrompt(nullptr);
    PresetSerializer::setTrunelVSTTest(nullptr);
    setPresetFileService(nullptr);
    if (VoiceCloner::installed() == &parts->voiceCloner)
        VoiceCloner::install(nullptr);
    // Only the three entries set by installBeforeInstance are cleared. The media pool entry is
    // left to the destructor of AppInstanceServices, which runs at the reset further down and
    // checks that the entry is still its own.
    PatchServices services = getPatchServices();
    services.workerPool = nullptr;
    services.instance = nullptr;
    services.adapters = nullptr;
    setPatchServices(services);
    setMonitorWindowService(nullptr);
    // The progress service was installed with the factory's seams but goes here already.
    // removeAfterFactory repeats both steps, which do no harm the second time and are needed when
    // start-up ended before the instance stage.
    setProgressWindowService(nullptr);
    parts->progressWindows.reset();
    parts->instanceServices.reset();
    parts->instanceSeams = false;
}

void ProgramSeams::removeAfterFactory()
{
    if (!parts->factorySeams)
        return;
    // A directory installed by the ReWire mixer side is not this object's and stays.
    if (getReWireDirectory() == &parts->noReWireDevices)
        setReWireDirectory(nullptr);
    // The slot is emptied before the environment is deleted below, so nobody can be handed a dead
    // pointer.
    setFactoryEnvironment(nullptr);
    setHIDBackendSource(nullptr);
    parts->factoryEnvironment.reset();
    uninstallModulePluginHosting();
    // A function serves as the entry here, so its address tells whether the slot still holds the
    // one installed above.
    if (platform::getRenderingContextRelease() == &canvas::releaseCurrentGLContext)
        platform::setRenderingContextRelease(nullptr);
    platform::setFileDialogHost(nullptr);
    platform::setDialogHost(nullptr);
    setProgressWindowService(nullptr);
    parts->progressWindows.reset();
    parts->factorySeams = false;
}

// Gives a snapshot: each seam is asked at the moment of the call, and later installs or removals
// do not change the list.
std::vector<SeamState> ProgramSeams::states() const
{
    std::vector<SeamState> seams;
    forEachSeam(
        [&](const SeamEntry& seam) {
            seams.push_back({seam.name(), seam.declaredIn(), seam.installed()});
        });
    // Seams declared in different source files have no fixed order among themselves, so sorting by
    // name keeps the list the same from build to build.
    std::sort(seams.begin(), seams.end(),
              [](const SeamState& a, const SeamState& b) { return a.name < b.name; });
    return seams;
}

// Returns the names of the empty seams, sorted as states gives them, and an empty list when all
// are filled. With 40 seams of which 2 are empty it logs two errors and then "Program seams: 38 of
// 40 installed". It changes nothing, and the result depends on when it is called, since the window
// seams fill only once the main window is there.
std::vector<std::string> ProgramSeams::check() const
{
    const std::vector<SeamState> seams = states();
    std::vector<std::string> empty;
    for (const SeamState& seam : seams)
        if (!seam.filled)
        {
            logError("Program seam left empty: " + seam.name + " (declared in " + seam.declaredIn + ")");
            empty.push_back(seam.name);
        }
    logInfoLine() << "Program seams: " << (seams.size() - empty.size()) << " of " << seams.size()
                  << " installed";
    return empty;
}

const ProgramWaitCursor& ProgramSeams::waitCursor() const
{
    // The reference points into the parts and is valid only as long as this object lives.
    return parts->waitCursor;
}

// Null before the first ProgramSeams is made and after the current one is destroyed, so callers
// have to test it.
const ProgramSeams* runningProgramSeams()
{
    return running;
}

} // namespace zentor
