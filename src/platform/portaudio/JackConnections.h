#pragma once
// The connections other JACK clients made to the ports of PortAudio's JACK
// client. A stream that closes takes its ports with it; the next stream
// registers new ports (their numbers go on), which are renamed back to the
// names the first stream had ("in_0", "out_0", ...), and each connection
// taken before the close is made again to the port in the same place of the
// same direction, so a user's patching survives a reopened stream (a new
// block size, a stop and a play).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zentor::platform
{

struct JackConnection
{
    bool output = false;
    // The client's port of that direction, counted in port-number order.
    size_t index = 0;
    std::string peer;
};

// Every connection of a port of the named client; empty without a server.
std::vector<JackConnection> takeJackConnections(const std::string& clientName);
// Renames the client's ports of each direction, in port-number order, to
// "in_<k>" and "out_<k>" from 0; returns how many were renamed.
size_t settleJackPortNames(const std::string& clientName);
// Whether the JACK server (the one the environment names) takes a client now.
bool jackServerAnswers();
// Makes each connection whose two ports exist; returns how many were made.
size_t restoreJackConnections(const std::string& clientName, const std::vector<JackConnection>& connections);

// Whether the JACK server takes a client, asked on a thread of its own so
// that a server that hangs never holds the caller. ask() reads the answer
// of the question that finished (each answer once: true when it was yes)
// and starts the next one; while a question is under way it returns false
// and starts none, so a question that never returns holds no thread but
// its own. One thread at a time calls it.
class JackServerProbe
{
public:
    bool ask();

private:
    struct Question;
    std::shared_ptr<Question> pending;
};

} // namespace zentor::platform
