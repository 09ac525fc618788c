/*
 * Records, renames and remakes the JACK connections of a client given by name, working through a
 * short-lived client of its own. A connection is kept as direction, place and peer name, so it can
 * be applied to new ports whose names differ. That holds because taking, renaming and restoring
 * all use the order ownPorts gives. Connections must be taken while the old ports still exist, and
 * restored once the new ones are registered.
 */
#include "platform/portaudio/JackConnections.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace zentor::platform
{

namespace
{

// A client of no ports, for the graph queries; closed when it goes.
class GraphClient
{
public:
    GraphClient()
    {
        // With JackNoStartServer the open fails when no server runs, instead of launching one;
        // client then stays null, which callers test for.
        jack_status_t status{};
        client = jack_client_open("trunel_connections", JackNoStartServer, &status);
    }
    ~GraphClient()
    {
        if (client)
            jack_client_close(client);
    }
    // A copy would close the same client twice.
    GraphClient(const GraphClient&) = delete;
    GraphClient& operator=(const GraphClient&) = delete;

    jack_client_t* client = nullptr;
};

// The number after a port name's last '_' ("out_12": 12).
long portNumber(const std::string& name)
{
    // Compared as numbers, 2 comes before 10, where text order would put "out_10" before "out_2".
    // A name without '_' or without digits after it counts as 0.
    const size_t underscore = name.rfind('_');
    return underscore == std::string::npos ? 0 : std::strtol(name.c_str() + underscore + 1, nullptr, 10);
}

// The client's ports of one direction, in port-number order.
std::vector<std::string> ownPorts(jack_client_t* graph, const std::string& clientName, bool output)
{
    std::vector<std::string> names;
    const std::string prefix = clientName + ":";
    // The name argument of jack_get_ports is a regular expression, so the client is matched by
    // plain prefix below, where special characters in its name do no harm. The result is null when
    // no port matches.
    const char** ports = jack_get_ports(graph, nullptr, nullptr, output ? JackPortIsOutput : JackPortIsInput);
    for (size_t i = 0; ports && ports[i]; ++i)
        if (std::string(ports[i]).compare(0, prefix.size(), prefix) == 0)
            names.emplace_back(ports[i]);
    if (ports)
        jack_free(ports);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b)
                     { return portNumber(a) < portNumber(b); });
    return names;
}

} // namespace

bool jackServerAnswers()
{
    // The temporary lives to the end of this statement, so the client is closed again before the
    // function returns.
    return GraphClient().client != nullptr;
}

// Shared by the probe and the asking thread; the last holder frees it, so the thread may outlive
// the probe.
struct JackServerProbe::Question
{
    std::atomic<bool> done{false};
    std::atomic<bool> answers{false};
};

bool JackServerProbe::ask()
{
    if (pending && !pending->done.load(std::memory_order_acquire))
        return false;
    // The acquire load of done above pairs with the thread's release store, so a relaxed read sees
    // the finished answer. The first call has no question yet and returns false.
    const bool answered = pending && pending->answers.load(std::memory_order_relaxed);
    pending = std::make_shared<Question>();
    try
    {
        std::thread(
            [question = pending]
            {
                question->answers.store(jackServerAnswers(), std::memory_order_relaxed);
                question->done.store(true, std::memory_order_release);
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to ask on: the next call tries again.
        pending.reset();
    }
    return answered;
}

std::vector<JackConnection> takeJackConnections(const std::string& clientName)
{
    std::vector<JackConnection> kept;
    if (clientName.empty())
        return kept;
    GraphClient graph;
    if (!graph.client)
        return kept;
    for (const bool output : {false, true})
    {
        const std::vector<std::string> names = ownPorts(graph.client, clientName, output);
        for (size_t index = 0; index < names.size(); ++index)
        {
            jack_port_t* port = jack_port_by_name(graph.client, names[index].c_str());
            const char** peers = port ? jack_port_get_all_connections(graph.client, port) : nullptr;
            // The peer name is copied into the record before the list is freed.
            for (size_t j = 0; peers && peers[j]; ++j)
                kept.push_back({output, index, peers[j]});
            if (peers)
                jack_free(peers);
        }
    }
    return kept;
}

size_t settleJackPortNames(const std::string& clientName)
{
    if (clientName.empty())
        return 0;
    GraphClient graph;
    if (!graph.client)
        return 0;
    size_t renamed = 0;
    for (const bool output : {false, true})
    {
        const std::vector<std::string> names = ownPorts(graph.client, clientName, output);
        for (size_t index = 0; index < names.size(); ++index)
        {
            const std::string wanted = (output ? "out_" : "in_") + std::to_string(index);
            // Going upwards frees names in time: with in_1 and in_2, the first becomes in_0 before
            // the second needs in_1. Ports already named right are not counted.
            if (names[index] == clientName + ":" + wanted)
                continue;
            jack_port_t* port = jack_port_by_name(graph.client, names[index].c_str());
            renamed += port && jack_port_rename(graph.client, port, wanted.c_str()) == 0;
        }
    }
    return renamed;
}

size_t restoreJackConnections(const std::string& clientName, const std::vector<JackConnection>& connections)
{
    if (connections.empty() || clientName.empty())
        return 0;
    GraphClient graph;
    if (!graph.client)
        return 0;
    const std::vector<std::string> inputs = ownPorts(graph.client, clientName, false);
    const std::vector<std::string> outputs = ownPorts(graph.client, clientName, true);
    size_t made = 0;
    for (const JackConnection& connection : connections)
    {
        const std::vector<std::string>& own = connection.output ? outputs : inputs;
        // A new stream with fewer channels has no port at this place, so the connection is
        // dropped.
        if (connection.index >= own.size())
            continue;
        const std::string& port = own[connection.index];
        // jack_connect takes the source first, so an own output comes before the peer and an own
        // input after it.
        const int error = connection.output
                              ? jack_connect(graph.client, port.c_str(), connection.peer.c_str())
                              : jack_connect(graph.client, connection.peer.c_str(), port.c_str());
        // EEXIST means the two ports are connected already, which counts as made.
        made += error == 0 || error == EEXIST;
    }
    return made;
}

} // namespace zentor::platform
