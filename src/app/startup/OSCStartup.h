#pragma once
// The program's OSC service: start-up makes the server (which starts when
// "OSC.server" is 1) with the built-in commands and the client (which sends
// when "OSC.client" is 1), installs the parameter sink, the OSC modules'
// services, the rename listener, the patch files' door to the client and the
// module menu's list of its targets, and hands the commands' records to the
// main dispatch queue; shut-down undoes it in the reverse order. GUI thread.

#include "app/startup/ShellServices.h"

#include <memory>

namespace zentor
{

std::unique_ptr<OSCService> makeOSCService();

} // namespace zentor
