#pragma once
// The client end of the host link: the program's two shared blocks and its
// socket, opened by name, and one synchronous round trip per host-sized
// block.
//
// Setting the link up touches files and sockets, so it runs on the mixer's
// main thread (ztr_ah_client_connect, from idle and init): it maps the
// blocks once they exist and connects once the socket exists. The audio
// thread only exchanges messages over a connection the main thread handed
// it (ztr_ah_client_process); when a send or receive fails it clears the
// connected word and hands the connection back, and the next main-thread
// call connects again, so a restarted program is found. A reply that does
// not come within a second is no round trip; the late reply is taken before
// the next request is sent.

#include "platform/hostlink/LinkLayout.h"

#include <string>

namespace zentor::rewire
{

struct ztr_ah_client;

// Where the client looks for the link: the program's names by default.
struct LinkClientNames
{
    std::string dataBlock;
    std::string controlBlock;
    std::string socketPath;
};
LinkClientNames defaultLinkClientNames();

// Main thread. Never fails for want of the program: the record is made
// whether or not the link exists yet. Null only when out of memory.
ztr_ah_client* ztr_ah_client_create();
ztr_ah_client* ztr_ah_client_create(const LinkClientNames& names);
// Main thread: maps the blocks (0 whether or not they exist).
int ztr_ah_client_init(ztr_ah_client* client);
// Main thread: maps what is missing; closes a connection the audio thread
// gave back and connects again (waiting up to 1000 ms while the socket
// refuses). True when the audio thread has a connection.
bool ztr_ah_client_connect(ztr_ah_client* client);
// Any thread: the mapped data block, or null.
hostlink::LinkDataBlock* ztr_ah_client_data(ztr_ah_client* client);
// Audio thread: whether a request may be written now (connected, the
// program's server ready, no reply outstanding).
bool ztr_ah_client_ready(ztr_ah_client* client);
// Audio thread: one round trip; 1 when the reply came, else 0.
int ztr_ah_client_process(ztr_ah_client* client);
// Main thread, while no round trip runs.
void ztr_ah_client_destroy(ztr_ah_client* client);

} // namespace zentor::rewire
