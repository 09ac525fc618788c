#pragma once
// Reading the arguments of a received OSC message, by its type tags or,
// when it has none, by guessing each word, and the lines the monitor gets for
// received messages. Reading stays inside the argument block: a tag whose data
// would run past the block, or an unknown tag, ends the arguments.

#include "model/services/OSCCallback.h"
#include "osc/OSCAddressSpace.h"

#include <cstdint>
#include <string>

namespace zentor
{

// The first integer, float or string argument; false when there is none.
bool parseFirstArgument(int32_t length, const char* arguments, OSCArgument& argument);
// Every integer, float and string argument, in order.
void parseArguments(int32_t length, const char* arguments, OSCArgumentList& list);

// "<sender> : <address>", or the address alone without a sender.
std::string incomingLineStart(const char* address, const OSCReturnAddress* sender);
// Appends a blank and the argument ("%d", "%f" or the text).
void appendArgumentText(std::string& line, const OSCArgument& argument);
// The monitor line of a handler that uses one argument.
void reportIncoming(const char* address, const OSCReturnAddress* sender, const OSCArgument* argument,
                    bool noArguments, bool typeError);

// True when the monitor exists and collects; never creates it.
bool oscMonitorCollects();

// The handler of module methods and free addresses: userData is the
// receiver's OSCCallback.
void oscModuleMessage(const char* address, void* userData, int32_t length, const char* arguments,
                      uint64_t timeTag, const OSCReturnAddress* sender);
// Called for a message that reached no handler.
void oscUnmatchedMessage(const char* address, void* userData, int32_t length, const char* arguments,
                         uint64_t timeTag, const OSCReturnAddress* sender);

} // namespace zentor
