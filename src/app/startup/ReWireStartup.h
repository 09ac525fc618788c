#pragma once
// The program's mixer side of the device link: start-up opens the link
// library's mixer role through the ReWire manager, offers its devices to the
// module factory and the preferences (the ReWire directory) and gives the
// manager the GUI timer's idle ticks; shut-down closes it, waiting with the
// GUI's events flowing while linked programs are still connected. GUI thread.

#include "app/startup/ShellServices.h"

#include <memory>

namespace zentor
{

std::unique_ptr<MixerManagerService> makeReWireMixerService();

} // namespace zentor
