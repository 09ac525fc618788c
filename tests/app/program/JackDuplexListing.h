#pragma once
// The factory's identifier of the JACK duplex device, as the program will
// list it: the same enumeration in the test's process.

#include "engine/DeviceManager.h"
#include "factory/AudioDeviceFactory.h"
#include "factory/DeviceDirectory.h"
#include "foundation/Singleton.h"
#include "model/module/TrunelDescription.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{

// False when the server lists none within five tries a second apart.
inline bool findJackDuplex(std::string& identifier, std::string& name)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        DeviceManager& devices = Singleton<DeviceManager>::instance();
        devices.init();
        std::vector<TrunelDescription> listed;
        AudioDeviceFactory(getDeviceDirectory()).getDescriptions(listed);
        devices.close();
        Singleton<DeviceManager>::destroy();
        for (const TrunelDescription& entry : listed)
            if (entry.menuPath.find("JACK Audio Connection Kit") != std::string::npos &&
                entry.identifier.rfind("AudioDuplex_", 0) == 0)
            {
                identifier = entry.identifier;
                name = entry.displayName;
                return true;
            }
    }
    return false;
}

} // namespace zentor::test
