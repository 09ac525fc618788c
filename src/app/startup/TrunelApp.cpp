/*
 * Brings the whole program up and takes it down again. TrunelApp is the toolkit's application
 * object and hands its work to TrunelAppShell, whose onInit runs numbered steps from settings and
 * log through devices and factory to the running instance and its window. onExit closes the same
 * parts in a fixed order, with the instance first and the log last. Paths, rate, mode and the
 * instance travel between the steps in the application state. A start that fails leaves its log
 * open for the exit handler.
 */
#include "app/startup/TrunelApp.h"

#include "app/mainwindow/CommandManager.h"
#include "app/mainwindow/MainDispatchQueue.h"
#include "app/mainwindow/MainWindow.h"
#include "app/startup/ApplicationServices.h"
#include "app/startup/DataFolders.h"
#include "app/startup/ProgramSeams.h"
#include "app/startup/Registration.h"
#include "app/startup/StartupArguments.h"
#include "canvas/Skin.h"
#include "canvas/SkinStartup.h"
#include "devices/DeviceModules.h"
#include "devices/MIDIDriver.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "foundation/Log.h"
#include "foundation/LookupTables.h"
#include "foundation/NamedObject.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/StartupOptions.h"
#include "foundation/SystemProbe.h"
#include "foundation/Translation.h"
#include "gui/framework/HostGUITimer.h"
#include "gui/framework/ModalLoops.h"
#include "model/parameters/ParameterPool.h"
#include "model/services/MonitorWindowService.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/instance/SingleInstanceLock.h"
#include "plugins/module/ModulePluginHosting.h"
#include "serialization/ParserLibrary.h"

#include <wx/datetime.h>
#include <wx/dcmemory.h>
#include <wx/debug.h>
#include <wx/dirdlg.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/splash.h>
#include <wx/time.h>
#include <wx/tipdlg.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

namespace zentor
{
namespace
{

const std::string kHyphens(79, '-');
constexpr char kSupportAddress[] = "support@zentor.invalid";

// The log file of a start that ended before shut-down: it stays open, so
// the exit handler's line is its last.
LogFile* leftOpenLog = nullptr;

std::string nowText()
{
    return wxDateTime::Now().Format("%c").utf8_string();
}

// Linux keeps a link to the running program's file here. When it cannot be read the result is
// empty, and so is the base folder that onInit derives from it.
std::string executableFile()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// "/opt/trunel/bin" gives "/opt/trunel"; a path without a slash comes back whole.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Raises the soft limit of open files to the requested number when it is
// lower (never past the hard limit); answers the limit afterwards.
int raiseOpenFileLimit(int requested)
{
    rlimit limit{};
    // 0 tells the log that the limit could not be read.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < rlim_t(requested))
    {
        rlimit raised = limit;
        // With a soft limit of 1024, a hard limit of 4096 and a request for 8192, the new soft
        // limit is 4096.
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? rlim_t(requested) : std::min(rlim_t(requested), limit.rlim_max);
        // The new value is taken over only when the system accepted it, so the answer is the limit
        // really in force.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // An unlimited value does not fit an int, so the requested number stands in for it.
    return limit.rlim_cur == RLIM_INFINITY ? requested : int(limit.rlim_cur);
}

// Compares only the start of the canonical name, so "fr_CA" counts as well as "fr_FR".
bool usesFrenchOrSpanish(int language)
{
    const std::string name = wxLocale::GetLanguageCanonicalName(language).utf8_string();
    return name.rfind("fr", 0) == 0 || name.rfind("es", 0) == 0;
}

// Called when the main window could not be built, so that the next start does not use accelerated
// drawing again.
void resetAcceleratedGL()
{
    if (Prefs::readIntOr("GL.accelerated", 0) != 0)
    {
        logError("GL was set to accelerated! turning this OFF");
        Prefs::writeInt("GL.accelerated", 0);
    }
}

void logToolkitAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message)
{
    // Counts across all threads. Failures 0 to 99 are logged in full, number 100 writes the
    // closing notice, and later ones are silent, so a check that fails on each repaint cannot fill
    // the log.
    static std::atomic<int> logged{0};
    constexpr int kLogged = 100;
    const int count = logged.fetch_add(1);
    if (count < kLogged)
        logErrorLine() << "Toolkit check failed in " << function.utf8_string() << " (" << file.utf8_string()
                       << ":" << line << "): " << condition.utf8_string() << " " << message.utf8_string();
    else if (count == kLogged)
        logError("Toolkit check failed: further failures are not logged");
}

// The instance a stuck cycle kept at shut-down, reachable to the end.
TrunelInstance* abandonedInstance = nullptr;

// Registered by TrunelApp's constructor; runs on a normal return from main as well as on
// std::exit.
void exitHandler()
{
    logError("atexit() called. Bye Bye");
    std::cout.flush();
}

} // namespace

void logToolkitAssertions()
{
    // Takes the place of the toolkit's own handler, which may put up a dialog.
    wxSetAssertHandler(logToolkitAssertion);
}

void closeLogLeftOpen()
{
    // Deleting null does nothing and the pointer is cleared, so calling this twice, or after a
    // normal shut-down, does no harm.
    delete leftOpenLog;
    leftOpenLog = nullptr;
}

// A null and an empty variable read the same, "DISPLAY is not set"; ":0" gives "DISPLAY is :0".
std::string noDisplayLine(const char* display)
{
    const std::string which =
        display && *display ? std::string("DISPLAY is ") + display : std::string("DISPLAY is not set");
    return "Zentor Trunel needs a graphical display and none could be opened (" + which + ").";
}

TrunelAppShell::TrunelAppShell(ShellServices services, TrunelAppOptions options)
    : services(std::move(services)), options(std::move(options))
{
    // The limit is raised as soon as the shell exists. There is no log yet, so the result is kept
    // until onInit can write it.
    actualOpenFiles = raiseOpenFileLimit(kRequestedOpenFiles);
}

TrunelAppShell::~TrunelAppShell()
{
    // Null after a complete onExit. After a start that failed earlier, ownership moves to
    // leftOpenLog and the file outlives the shell.
    if (logFile)
        leftOpenLog = logFile.release();
}

int TrunelAppShell::workersForCores(unsigned cores)
{
    return DSPWorkerThreadPool::workersForCores(cores);
}

// The steps depend on their order: the log needs the data folders, the factory needs its seams,
// and the window needs the instance. On false the toolkit ends the program without calling OnExit,
// so onExit's teardown does not run.
bool TrunelAppShell::onInit(int argc, char** argv)
{
    // 1. No graphics factories on this platform.
    // 2, 3. The settings store and the start-up options.
    if (options.openSettings)
        Prefs::open();
    loadStartupOptions();

    // 4, 5. The base folder and the desktop registration.
    const std::string program = options.executablePath.empty() ? executableFile() : options.executablePath;
    application.baseFolder = folderOf(program);
    Prefs::writeString("Application.baseDir_x64", application.baseFolder);
    registerFileType(program);
    // 6, 7.
    Prefs::writeInt("ReWireDevice.ReWireMixedArch", 1);
    std::string baseSetting;
    // Read back from the store, so the folder dialog appears only when no folder could be stored.
    Prefs::readString("Application.baseDir_x64", &baseSetting);
    if (baseSetting.empty())
    {
        baseSetting = wxDirSelector(translate("Select your 'trunel' base directory")).utf8_string();
        Prefs::writeString("Application.baseDir_x64", baseSetting);
        // A cancelled dialog returns an empty text, and the base folder then stays as it was.
        if (!baseSetting.empty())
            application.baseFolder = baseSetting;
    }

    // 8 to 11. Data folders, the single-instance lock, the log file.
    makeDataFolders(application);
    // The lock lives in the first data folder, so makeDataFolders has to run before it.
    instanceLock = std::make_unique<platform::SingleInstanceLock>(application.dataFolders[0], "ZentorTrunel");
    // Asked once and kept: the answer chooses the log's file name and later decides whether a
    // slave may start.
    const bool anotherRunning = instanceLock->isAnotherRunning();
    const std::string logFolder =
        application.dataFolders[0].empty() ? application.baseFolder : application.dataFolders[0];
    logFilePath = logFolder + "/" + logFileName(anotherRunning);
    // The setting is in megabytes and the shift by 20 makes bytes of it: 5 becomes 5242880. It is
    // widened to 64 bits first, so large settings do not overflow.
    logFile = std::make_unique<LogFile>(
        logFilePath,
        uint64_t(Prefs::readIntOr(SettingsKeys::Log_rotateMegabytes, SettingsDefaults::Log_rotateMegabytes))
            << 20);
    logInfo(std::string(kProgramTitle) + " ( built: " + __DATE__ + " ) log file");
    logInfo(kHyphens);
    logInfoLine() << "nofiles was set to: " << kRequestedOpenFiles << " actual: " << actualOpenFiles;

    // 12, 13. The command line and the hand-off file.
    parseCommandLine(argc, argv, application);
    // Runs after the command line so that the hand-off file's mode, rate and size have the last
    // word.
    readHandOff(application);

    // 14, 15. In slave mode the one audio device is the mixer's link; a
    // refused start leaves the device manager as it found it.
    if (application.reWireMode)
    {
        if (!mayRunBesideOtherInstance(application, anotherRunning))
            return false;
        Singleton<DeviceManager>::instance().setSlaveMode(true);
    }
    else
    {
        correctReWireDeviceRegistration(application);
    }

    // 16, 17.
    services.streamer->start();
    services.osc->startServer();
    // The toolkit takes ownership of the handlers and deletes them at its own clean-up.
    wxFileSystem::AddHandler(new wxZipFSHandler);
    // Looked up first, so that a handler someone has already registered is not added twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);

    // 18. The message catalog.
    const std::string messages = application.baseFolder + "/messages";
    logInfo("Your message directory is: " + messages);
    const int userLocale = Prefs::readIntOr("Application.userLocale", 0);
    const int systemLanguage = wxLocale::GetSystemLanguage();
    logInfo("locale guessed system language: " + wxLocale::GetLanguageName(systemLanguage).utf8_string());
    // The catalog is used only when the user asked for it and the system runs in French or
    // Spanish; otherwise texts stay in the default language.
    if (userLocale != 0 && usesFrenchOrSpanish(systemLanguage))
    {
        // Kept in a member because the wxLocale destructor puts the previous locale back.
        locale = std::make_unique<wxLocale>();
        locale->Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        // The folder must be known before AddCatalog, which searches for the file at once.
        wxLocale::AddCatalogLookupPathPrefix(messages);
        locale->AddCatalog("trunel");
        logInfoLine() << "catalog loaded: " << (locale->IsLoaded("trunel") ? 1 : 0) << " locale: *"
                      << locale->GetCanonicalName().utf8_string() << "* ("
                      << locale->GetLocale().utf8_string() << ")";
    }
    else
    {
        logInfo("No catalog loaded using default locale");
    }

    // 19, 20. Progress dialogs; the splash with the version text.
    if (Prefs::readIntOr("UI.showProgressDialogs", 1) == 0)
    {
        logInfo("disabling progress dialogs");
        application.showProgressDialogs = false;
    }
    wxBitmap splashPicture;
    {
        // Silences the toolkit's complaint about a missing or unreadable picture; IsOk below then
        // simply leaves the splash out.
        wxLogNull quiet;
        splashPicture.LoadFile(wxString::FromUTF8(application.baseFolder + "/splash.png"), wxBITMAP_TYPE_PNG);
    }
    std::string version = translate(kProgramTitle) + " (" + __DATE__ + ")";
    logInfo(version);
    if (application.reWireMode)
        version += translate(" (ReWire Mode) ");
    if (splashPicture.IsOk())
        showSplash(splashPicture, version);
    logInfo(kHyphens);

    // 22, 23. The skin and the cables' segments; the canvas's error box and
    // monitor windows come from the program.
    seams = std::make_unique<ProgramSeams>(application);
    seams->installCanvasServices();
    loadStartupSkin(application.baseDirectory(), application.dataFolders);

    // 24 to 27. DSP settings, the time source, the tables, the workers.
    const int settingsRate = Prefs::readIntOr("DSP.sampleRate", 44100);
    const int settingsBlock = Prefs::readIntOr("DSP.bufferSize", 256);
    systemProbe(Prefs::readIntOr("Application.timerMethod", 0));
    buildStartupTables();
    // A core count of 0 in the options means that the machine's physical cores are used.
    const unsigned cores = options.cores ? options.cores : systemInfo().physicalCores;
    Singleton<DSPWorkerThreadPool>::instance().setNumWorkers(workersForCores(cores));
    const wxSize screen = wxGetDisplaySize();
    logInfoLine() << "Current Resolution: " << screen.x << "x" << screen.y;

    // 28, 29. The audio-file libraries and the media pool's file types.
    logInfo(kHyphens);
    // Loading succeeds with either of the two libraries; the start ends only when both are absent.
    if (!services.audioFiles->load("libsndfile.so.1", application.baseFolder + "/libKORM.so"))
    {
        const std::string text = translate(kAudioFilesMissing);
        if (options.showError)
            options.showError(text, true);
        else
            showError(text, true, kErrorAutoCloseMs);
        // std::exit does not come back, so the return below is reached only when an endProcess
        // hook returned.
        endAfterFault(ExitNoAudioFileLibrary);
        return false;
    }
    services.mediaPool->buildFileTypeList();
    logInfo(kHyphens);

    // 30, 31. A remote login; the XML parser.
    if (const char* remote = std::getenv("SSH_CONNECTION"); remote && *remote)
        logError("SM_REMOTESESSION returned !=0, might be a remote session");
    initializeParserLibrary();

    // 32 to 34. Devices, the GUI timer, OSC monitor, dispatch queue, mixer side.
    installMIDIDriver();
    Singleton<DeviceManager>::instance().init();
    // Not fatal: the program starts and a patch can still be opened and edited.
    if (Singleton<DeviceManager>::instance().getNumAudioDevices() == 0)
        logError("No audio device found: a patch's audio device stays silent");
    HostGUITimer::instance().start();
    seams->installIdleScheduler();
    services.osc->createMonitor();
    MainDispatchQueue::instance().attachToGUITimer();
    ModalLoops::instance().watch();
    // A slave has its own link to the mixer, so the master's side is left alone; onExit tests the
    // same mode before it closes it.
    if (Prefs::readIntOr("ReWireMixer.enabled", 1) != 0 && !application.reWireMode)
        services.mixer->init(settingsRate, settingsBlock);

    // 35, 36. The module factory (its plug-in scan shows progress windows).
    seams->installBeforeFactory();
    Factory::instance();
    logInfo("after load factories " + nowText());
    logInfo("OnInit Close Splash");
    // There may be no splash: the picture may not have loaded, or a click may have closed the
    // window.
    if (splash)
        splash->Destroy();
    splash.Release();

    // 37. The running instance with its patch.
    seams->installBeforeInstance();
    // Held by a raw pointer that onExit either deletes or deliberately leaves in memory.
    application.instance = new TrunelInstance();
    application.instance->init(application.sampleRate, application.blockSize, application.fileToOpen, true);
    // Told only after init, so the commands do not meet a half-built instance; onExit passes null
    // before the instance goes.
    services.osc->instanceChanged(application.instance);
    logInfo(kHyphens);

    // 38 to 46. The main window.
    logInfo("OnInit Opening Main Window");
    if (!openMainWindow())
        return false;

    // 47 to 49.
    seams->check();
    logInfo("OnInit postInitCommandLine()");
    showTips();
    logInfo("OnInit end: " + nowText());
    return true;
}

// Draws the version into the picture itself and then shows it. The caller's bitmap is changed.
void TrunelAppShell::showSplash(wxBitmap& picture, const std::string& version)
{
    {
        wxMemoryDC dc(picture);
        dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        dc.SetTextForeground(*wxWHITE);
        const wxString text = wxString::FromUTF8(version);
        const wxSize size = dc.GetTextExtent(text);
        // Right-aligned with a margin of 10 pixels, 30 above the lower edge: text of 150 by 12 in
        // a picture of 400 by 300 starts at 240, 258.
        dc.DrawText(text, picture.GetWidth() - size.GetWidth() - 10,
                    picture.GetHeight() - size.GetHeight() - 30);
        // The bitmap has to be released from the drawing context before the splash window can use
        // it.
        dc.SelectObject(wxNullBitmap);
    }
    splash = new wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr,
                                wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER);
    splash->SetTitle("Zentor Trunel");
    // The event loop is not running yet, so pending events are handled here to get the splash
    // painted.
    if (wxTheApp)
        wxTheApp->Yield(true);
    // Asked again after the yield, during which a click may already have closed the splash.
    splashSeen = splash && splash->IsShown();
}

// Builds and shows the window for the existing instance. Exceptions stop here: each handler logs,
// switches accelerated drawing off, shows the error and returns false, which makes onInit fail.
bool TrunelAppShell::openMainWindow()
{
    try
    {
        logInfo("OnInit TrunelMainWindow in");
        window =
            new TrunelMainWindow(nullptr, wxID_ANY, translate(kProgramTitle), wxDefaultPosition,
                                 wxDefaultSize, wxDEFAULT_FRAME_STYLE, *application.instance, application);
        if (!window)
        {
            logError("OnInit mainwindow creating failure");
            return false;
        }
        logInfo("OnInit SetTopWindow");
        if (wxTheApp)
            wxTheApp->SetTopWindow(window);
        logInfo("OnInit buildGUI");
        window->buildGUI();
        window->updateTitle();
        // The stored rectangle first: set after it, a maximized window would
        // be restored to it.
        restoreFrameGeometry(window);
        if (Prefs::readIntOr("MainWindow.maximized", 0) == 1)
        {
            logInfo("OnInit maximize");
            window->Maximize();
        }
        logInfo("OnInit Show");
        window->Show();
        // The lambdas copy this pointer, so they do not depend on the shell's member, which onExit
        // clears. CallAfter runs them from the event loop, once onInit is over.
        TrunelMainWindow* shown = window;
        window->CallAfter([shown] { keepToolWindowsBelowMenuBar(shown); });
        // A window manager frames, places and maximizes the main window after
        // it is shown: each move or resize of its first seconds runs the rule
        // again, once the toolkit knows the new place.
        const wxLongLong settled = wxGetLocalTimeMillis() + 10000;
        // One generic lambda serves both the move and the size event. It stays bound after the ten
        // seconds but then does nothing beyond passing the event on.
        const auto placeAgain = [shown, settled](auto& event)
        {
            // Lets the frame's own handling go on; without it a resize would no longer lay out the
            // window's contents.
            event.Skip();
            if (wxGetLocalTimeMillis() < settled)
                shown->CallAfter([shown] { keepToolWindowsBelowMenuBar(shown); });
        };
        window->Bind(wxEVT_MOVE, placeAgain);
        window->Bind(wxEVT_SIZE, placeAgain);
        logInfo("initMainWindow DONE!");
        // Comes after Show, so the window is already up when audio starts. A store without this
        // key counts as on.
        if (Prefs::readIntOr("Application.autoProcess", 1) != 0)
        {
            logInfo("OnInit Processing at startup is on, so starting audio");
            window->togglePlay();
        }
    }
    catch (const std::exception& fault)
    {
        logError(std::string("exception ") + fault.what() + " in TrunelMainWindow!");
        resetAcceleratedGL();
        showError(std::string(fault.what()) + "\n" +
                      translate("Major Application fault! Please send your Trunel.log to ") + kSupportAddress,
                  false, kErrorAutoCloseMs);
        return false;
    }
    catch (...)
    {
        logError("unknown exception in TrunelMainWindow!");
        resetAcceleratedGL();
        logError("unknown exception in TrunelMainWindow!");
        showError(translate("Major Application fault!") + "\n" +
                      translate("Please send your Trunel.log to ") + kSupportAddress,
                  false, kErrorAutoCloseMs);
        return false;
    }
    return true;
}

void TrunelAppShell::showTips()
{
    logInfo("OnInit tips()");
    if (Prefs::readIntOr("Application.showTips", 1) != 1)
        return;
    const std::string tips = application.baseFolder + "/tips.txt";
    if (!std::filesystem::exists(tips))
    {
        // A missing tips file switches the tips off for later starts too, until the setting is
        // turned on again.
        Prefs::writeInt("Application.showTips", 0);
        return;
    }
    std::unique_ptr<wxTipProvider> provider(
        wxCreateFileTipProvider(tips, size_t(Prefs::readIntOr("Application.lastTip", 0))));
    // The result is the state of the dialog's check box: false means that the user wants no tips
    // at start-up.
    if (!wxShowTip(window, provider.get(), true))
        Prefs::writeInt("Application.showTips", 0);
    // Storing the provider's position lets the next start go on from there instead of repeating
    // the same tip.
    Prefs::writeInt("Application.lastTip", int(provider->GetCurrentTip()));
}

void TrunelAppShell::endAfterFault(int status)
{
    // Closed by hand, because std::exit does not unwind the stack and would not run the shell's
    // destructor.
    logFile.reset();
    if (options.endProcess)
        options.endProcess(status);
    else
        std::exit(status);
}

// Takes everything down in one fixed order. The tests of the instance and of the seams let it run
// after a start that did not get as far as making them.
void TrunelAppShell::onExit()
{
    logInfo("----TrunelApp::OnExit() in----");
    clearStartupOptions();
    // A cycle stuck in a module (processing is stopped by now) keeps the
    // graph: the instance, the workers, the device manager and the plug-in
    // libraries stay in memory, as the stuck thread may come back into them.
    bool cycleStuck = false;
    if (application.instance)
    {
        // The OSC commands read the instance's play state, so they must lose the pointer before
        // the instance is deleted.
        services.osc->instanceChanged(nullptr);
        // Waits a limited time for the processing threads to let go of the graph; deleting it
        // under a running cycle would pull memory from beneath that thread.
        if (application.instance->graphFreeWithin(TrunelInstance::kStuckCycleWaitMs))
            delete application.instance;
        else
        {
            cycleStuck = true;
            abandonedInstance = application.instance;
            logError("A processing cycle is stuck in a module: the patch, the DSP workers, the devices and "
                     "the plug-in libraries are left in memory");
        }
        // Cleared in both cases, so nothing below can reach the instance through the state.
        application.instance = nullptr;
    }
    if (seams)
        seams->removeAfterInstance();
    // The toolkit destroys its frames itself, so only the pointer is dropped.
    window = nullptr;
    // Written out before the long teardown, so the settings are kept even if a later step does not
    // finish.
    Prefs::flush();

    logInfo("Streamer::instance().die()");
    // Ends the streaming thread here; the singleton's pointer is only forgotten near the end.
    services.streamer->die();
    logInfo("closing OSCClient...");
    services.osc->closeClient();
    logInfo("closing OSCServer...");
    services.osc->closeServer();
    services.osc->closeMonitor();
    if (!cycleStuck)
        Singleton<DSPWorkerThreadPool>::destroy();
    logInfo("closing ZHIDManager...");
    services.hid->close();
    if (!application.reWireMode)
    {
        logInfo("closing RewireManager...");
        services.mixer->close();
    }
    logInfo("closing MediaPool...");
    // Loaded files go while the audio-file libraries are still bound; those are closed almost
    // last.
    services.mediaPool->close();
    logInfo("closing Skin...");
    Skin::destroy();
    if (seams)
        seams->removeCanvasServices();
    logInfo("closing Factory...");
    // Must precede the closing of the plug-in cache below, which unloads whatever libraries are
    // still held.
    Factory::destroy();
    if (seams)
        seams->removeAfterFactory();
    logInfo("closing NameChangeBroadcaster...");
    NameChangeBroadcaster::destroy();
    logInfo("closing MainDispatchQueue...");
    MainDispatchQueue::destroy();
    ModalLoops::destroy();
    logInfo("closing HostGUITimer...");
    if (seams)
        seams->removeIdleScheduler();
    // The seams go after the last of their remove calls, and before the GUI timer is destroyed.
    seams.reset();
    HostGUITimer::destroy();
    // After a stuck cycle this part is skipped: unloading a plug-in library would take away the
    // very code that its thread may still be running.
    if (!cycleStuck)
    {
        logInfo("closing DeviceManager...");
        Singleton<DeviceManager>::destroy();
        logInfo("closing VSTDLLCache...");
        services.pluginCache->close();
    }
    logInfo("closing CommandManager...");
    CommandManager::destroy();
    logInfo("closing ParameterPool...");
    ParameterPool::destroy();
    logInfo("closing Streamer...");
    services.streamer->forget();
    logInfo("AsOSC::clear()");
    freeBandLimitedWaveTables();
    logInfo("XMLPlatformUtils::Terminate()");
    terminateParserLibrary();
    logInfo("closing Sndfile...");
    services.audioFiles->close();
    logInfo("----TrunelApp::OnExit() out---");
    logInfo(kHyphens);
    logInfo("Trunel successful exit");
    // Released only when everything else is closed, so a second program started during shut-down
    // still finds this one running.
    instanceLock.reset();
    // The last step, as each one before it writes to the log. The destructor then finds nothing to
    // leave open.
    logFile.reset();
}

// Makes the shell before the toolkit calls OnInit. The program ends when its last top-level window
// is gone, and the toolkit's own log output is switched off.
TrunelApp::TrunelApp(TrunelAppOptions options)
{
    shell = std::make_unique<TrunelAppShell>(makeProgramShellServices(), std::move(options));
    std::atexit(exitHandler);
    SetAppName("Trunel");
    SetExitOnFrameDelete(true);
    wxLog::EnableLogging(false);
}

// Destroying the shell hands a log that is still open to closeLogLeftOpen.
TrunelApp::~TrunelApp() = default;

bool TrunelApp::OnInit()
{
    return shell->onInit(argc, argv);
}

int TrunelApp::OnExit()
{
    // The shell closes its skin, timer and windows' services while the toolkit is still up; the
    // base class follows.
    shell->onExit();
    return wxApp::OnExit();
}

} // namespace zentor
