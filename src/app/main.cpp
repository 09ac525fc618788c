// The host program. Opens the per-user log, probes the system and exits.

#include "app/ApplicationState.h"
#include "app/DataFolders.h"
#include "app/SlaveStart.h"
#include "app/StartupArguments.h"
#include "foundation/Log.h"
#include "foundation/SystemProbe.h"
#include "platform/instance/SingleInstanceLock.h"
#include "platform/paths/XdgPaths.h"
#include "serialization/ParserLibrary.h"

#include <iostream>
#include <memory>

int main()
{
    using namespace zentor;

    const std::string dataFolder = platform::trunelUserDataFolder();
    platform::makeFolders(dataFolder);
    platform::SingleInstanceLock instanceLock(dataFolder, "ZentorTrunel");
    const std::string logPath = dataFolder + "/" + logFileName(instanceLock.isAnotherRunning());

    auto logFile = std::make_unique<LogFile>(logPath);
    logInfo(std::string("Zentor Trunel ") + TRUNEL_VERSION_TEXT);
    logInfo(std::string(79, '-'));
    systemProbe(0);

    // Slave mode without a window until the application object calls startSlave.
    ApplicationState state;
    makeDataFolders(state);
    readHandOff(state);
    if (state.isReWireMode())
    {
        ParserLibrary parser;
        SlaveIdleLoop idleLoop;
        if (!startSlave(state, instanceLock.isAnotherRunning()))
            return 1;
        idleLoop.runUntilTerminated();
        shutDownSlave(state);
    }
    logInfo("Trunel successful exit");
    logFile.reset();

    std::cout << "Log written to " << logPath << std::endl;
    return 0;
}
