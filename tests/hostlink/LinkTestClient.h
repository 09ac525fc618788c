#pragma once
// A client end of the host link for tests: maps the program's two blocks,
// connects to its socket and makes round trips, as the device library does.

#include "platform/hostlink/LinkLayout.h"
#include "platform/hostlink/LinkSocket.h"
#include "platform/hostlink/SharedBlock.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// What tests/devices/link_client.py prints after its run, read back.
struct LinkScriptReport
{
    int exchanges = 0;
    double frequency = 0.0;
    double peak = 0.0;
    double silentPeak = -1.0;
    // Frame and first data byte of each returned event on port 0.
    std::vector<std::pair<int, int>> events;
    int foreignPorts = 0;
};

inline LinkScriptReport readLinkScriptReport(const std::string& output)
{
    LinkScriptReport report;
    std::istringstream results(output);
    std::string key;
    while (results >> key)
    {
        if (key == "exchanges")
            results >> report.exchanges;
        else if (key == "frequency")
            results >> report.frequency;
        else if (key == "peak")
            results >> report.peak;
        else if (key == "silent_peak")
            results >> report.silentPeak;
        else if (key == "event")
        {
            int port = 0, frame = 0, data1 = 0;
            results >> port >> frame >> data1;
            if (port == 0)
                report.events.emplace_back(frame, data1);
            else
                ++report.foreignPorts;
        }
    }
    return report;
}

} // namespace zentor::test
