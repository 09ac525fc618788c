#pragma once
// The nine built-in OSC commands on the root: "play", "open",
// "file_import", "file_save", "file_saveas", "file_savecopy",
// "offline_set", "mediapool_load" and "mediapool_unload". Their handlers run
// on the receiving thread: they read their argument, report it to the
// monitor and hand a record to the GUI thread through the installed host
// (the program's main dispatch queue), which does the work.
//
// A path argument comes from the network: it is taken inside the user's
// folders (foundation/SenderPaths.h; patches for open, import and the saves,
// media for the pool) and the record carries the resolved path. A refused
// path logs one line (held to ten a second) and posts nothing.

#include "osc/OSCAddressSpace.h"
#include "osc/OSCCommandKinds.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zentor
{

// The record handed to the GUI thread: a kind and a zero-terminated payload.
struct OSCCommandRecord : OSCCommandKinds
{

    int32_t kind = 0;
    char payload[kPayloadSize] = {};
};

// What the commands need of the program.
class OSCCommandHost
{
public:
    virtual ~OSCCommandHost() = default;
    // Whether the running instance is processing. Receiving thread.
    virtual bool isProcessing() = 0;
    // Hands a copy of the record to the GUI thread; false when it was
    // dropped. Receiving thread.
    virtual bool post(const OSCCommandRecord& record) = 0;
};

// Install before the server starts, remove after it stopped; null: the
// commands report their messages and post nothing.
void setOSCCommandHost(OSCCommandHost* host);
OSCCommandHost* getOSCCommandHost();

// Registers the nine methods on the root, in the order above; the server's
// command registration (OSCServer::setCommandRegistration).
void registerBuiltinCommands(OSCContainer& root);

// The help text of a built-in command; false for any other name (exact).
bool getBuiltinCommandDescription(const std::string& name, std::string& help);

} // namespace zentor
