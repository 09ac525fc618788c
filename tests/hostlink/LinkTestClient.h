#pragma once
// A client end of the host link for tests: maps the program's two blocks,
// connects to its socket and makes round trips, as the device library does.

#include "platform/hostlink/LinkLayout.h"
#include "platform/hostlink/LinkSocket.h"
#include "platform/hostlink/SharedBlock.h"

#include <string>

namespace zentor::test
{

struct LinkTestClient
{
    hostlink::SharedBlock dataBlock;
    hostlink::SharedBlock controlBlock;
    hostlink::LinkSocket socket;

    hostlink::LinkDataBlock& data() { return *static_cast<hostlink::LinkDataBlock*>(dataBlock.data()); }
    hostlink::LinkControlBlock& control()
    {
        return *static_cast<hostlink::LinkControlBlock*>(controlBlock.data());
    }

    bool map(const std::string& dataName, const std::string& controlName)
    {
        if (dataBlock.open(dataName, hostlink::kLinkDataBlockSize, false) != 0 ||
            controlBlock.open(controlName, hostlink::kLinkControlBlockSize, false) != 0)
            return false;
        control().connected.store(0);
        control().clientThreadPriority.store(hostlink::kLinkUnknownPriority);
        return true;
    }
    bool connect(const std::string& socketPath)
    {
        if (hostlink::connectLinkSocket(socketPath, socket) != 0)
            return false;
        control().connected.store(1);
        return true;
    }
    // One request and its reply.
    bool roundTrip(int priority = 0, int priorityClass = 0x20)
    {
        control().clientThreadPriority.store(priority);
        control().clientPriorityClass.store(priorityClass);
        return socket.sendMessage() == 0 && socket.receiveMessage() == 0;
    }
};

} // namespace zentor::test
