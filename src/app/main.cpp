// The host program: the toolkit's start under the program's own entry, so
// that a missing display and a start that ends early give their statuses.
// Started by a mixer as its slave, it runs without a window.

#include "app/startup/ApplicationState.h"
#include "app/startup/DataFolders.h"
#include "app/startup/SlaveStart.h"
#include "app/startup/StartupArguments.h"
#include "app/startup/TrunelApp.h"
#include "foundation/HandOffFile.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/SystemProbe.h"
#include "platform/instance/SingleInstanceLock.h"
#include "platform/paths/XdgPaths.h"
#include "serialization/ParserLibrary.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{

bool startedAsSlave()
{
    int sampleRate = 0, blockSize = 0, slave = 0;
    return zentor::readHandOffFile(&sampleRate, &blockSize, &slave) && slave == 1;
}

// The mixer's slave: the log, the hand-off values, the instance on its
// default layout, served until SIGTERM.
int runSlave()
{
    using namespace zentor;
    const std::string dataFolder = platform::trunelUserDataFolder();
    platform::makeFolders(dataFolder);
    platform::SingleInstanceLock instanceLock(dataFolder, "ZentorTrunel");
    const std::string logPath = dataFolder + "/" + logFileName(instanceLock.isAnotherRunning());
    auto logFile = std::make_unique<LogFile>(
        logPath,
        uint64_t(Prefs::readIntOr(SettingsKeys::Log_rotateMegabytes, SettingsDefaults::Log_rotateMegabytes))
            << 20);
    logInfo(std::string("Zentor Trunel ") + TRUNEL_VERSION_TEXT);
    logInfo(std::string(79, '-'));
    systemProbe(0);

    ApplicationState state;
    makeDataFolders(state);
    readHandOff(state);
    {
        ParserLibrary parser;
        SlaveIdleLoop idleLoop;
        if (!startSlave(state, instanceLock.isAnotherRunning()))
            return ExitStartFailed;
        idleLoop.runUntilTerminated();
        shutDownSlave(state);
    }
    logInfo("Trunel successful exit");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace zentor;

    logToolkitAssertions();
    if (startedAsSlave())
        return runSlave();

    wxApp::SetInstance(new TrunelApp());
    if (!wxEntryStart(argc, argv))
    {
        std::cerr << noDisplayLine(std::getenv("DISPLAY")) << std::endl;
        return ExitStartFailed;
    }
    int status = ExitStartFailed;
    if (wxTheApp->CallOnInit())
    {
        status = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return status;
}
