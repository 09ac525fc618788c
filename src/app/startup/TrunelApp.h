#pragma once
// The program's application object. TrunelAppShell holds the whole start-up
// and shut-down in their fixed order, with a log line at each step, so that
// the log of any run shows how far it got; TrunelApp is the toolkit's
// application and only forwards to it. The shell is a plain object: tests
// run it under the toolkit with their own services and seams.
//
// Start-up makes, in order: the settings store and the start-up options,
// the base folder, the desktop registration, the data folders, the
// single-instance lock, the log file, the command line and the hand-off
// file, the streaming thread and OSC, the skin, the time source, the DSP
// workers, the audio-file libraries, the media pool's file types, the XML
// parser, the device manager, the GUI timer and the dispatch queue, the
// mixer side, the module factory, the running instance with its patch, and
// the main window; processing then starts when "Application.autoProcess"
// asks for it. Shut-down deletes the instance and closes the singletons in
// a fixed order, the log file last; a processing cycle stuck in a module
// (the graph not free within TrunelInstance::kStuckCycleWaitMs) leaves the
// instance, the DSP workers, the device manager and the plug-in libraries
// in memory, logged, and shut-down goes on. GUI thread only.

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "app/startup/ShellServices.h"

#include <wx/app.h>
#include <wx/splash.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>

class wxBitmap;
class wxLocale;

namespace zentor
{

namespace platform
{
class SingleInstanceLock;
}

class LogFile;
class ProgramSeams;
class TrunelMainWindow;

inline constexpr char kProgramTitle[] = "Zentor Trunel 0.9754";
inline constexpr char kAudioFilesMissing[] = "KORM nor libsndfile found!, Please Reinstall Trunel!";
inline constexpr char kAnotherInstanceAborting[] = "Another instance is already running, aborting.";
inline constexpr int kRequestedOpenFiles = 2048;

// A start that ended before shut-down leaves its log file open (the exit
// handler writes the last line into it); this closes it (tests).
void closeLogLeftOpen();

// The line written to standard error when no display can be opened.
std::string noDisplayLine(const char* display);

// Exit statuses of the program.
enum ExitStatus
{
    ExitSuccess = 0,
    // No display, or start-up ended before the main window was up.
    ExitStartFailed = 1,
    // Neither audio-file library is there.
    ExitNoAudioFileLibrary = 2,
};

struct TrunelAppOptions
{
    // The program file; empty: /proc/self/exe.
    std::string executablePath;
    // False keeps the settings store already open (tests).
    bool openSettings = true;
    // The message routine; empty: showError (ApplicationServices.h).
    std::function<void(const std::string& text, bool quiet)> showError;
    // Ends the process after the box of a missing audio-file library;
    // empty: std::exit.
    std::function<void(int status)> endProcess;
    // The processor cores the worker count is taken from; 0: the probe's.
    unsigned cores = 0;
};

class TrunelAppShell
{
public:
    TrunelAppShell(ShellServices services, TrunelAppOptions options = {});
    ~TrunelAppShell();
    TrunelAppShell(const TrunelAppShell&) = delete;
    TrunelAppShell& operator=(const TrunelAppShell&) = delete;

    // Start-up; true when the main window is up.
    bool onInit(int argc, char** argv);
    // Shut-down; only after onInit returned true.
    void onExit();

    ApplicationState& state() { return application; }
    TrunelMainWindow* mainWindow() const { return window; }
    // Null before start-up made them and after shut-down.
    const ProgramSeams* programSeams() const { return seams.get(); }
    const std::string& logPath() const { return logFilePath; }
    // The worker count start-up gives the pool for a number of cores.
    static int workersForCores(unsigned cores);
    // The open-file limit after the constructor's request.
    int openFileLimit() const { return actualOpenFiles; }
    // Whether start-up showed the splash window (closed when the factory is up).
    bool splashWasShown() const { return splashSeen; }

private:
    bool openMainWindow();
    // The splash picture with the version text in its lower right, shown
    // until the module factory is made.
    void showSplash(wxBitmap& picture, const std::string& version);
    void endAfterFault(int status);
    void showTips();

    ShellServices services;
    TrunelAppOptions options;
    ApplicationState application;
    std::unique_ptr<platform::SingleInstanceLock> instanceLock;
    std::unique_ptr<LogFile> logFile;
    std::unique_ptr<wxLocale> locale;
    // The composition root: every seam's program implementation.
    std::unique_ptr<ProgramSeams> seams;
    TrunelMainWindow* window = nullptr;
    // A key or a click on the splash closes it before start-up does.
    wxWeakRef<wxSplashScreen> splash;
    bool splashSeen = false;
    std::string logFilePath;
    int actualOpenFiles = 0;
};

// The program's handler of the toolkit's failed assertions: an error line in
// the log for each (the first hundred), never a box. Installed by main
// before the toolkit starts; the tests install their own, which fail.
void logToolkitAssertions();

class TrunelApp : public wxApp
{
public:
    // Raises the open-file limit, registers the exit handler, names the
    // application and switches the toolkit's own log messages off. A test
    // that starts the program in its own process names the program file.
    explicit TrunelApp(TrunelAppOptions options = {});
    ~TrunelApp() override;

    bool OnInit() override;
    int OnExit() override;

    TrunelAppShell& getShell() { return *shell; }

private:
    std::unique_ptr<TrunelAppShell> shell;
};

} // namespace zentor
