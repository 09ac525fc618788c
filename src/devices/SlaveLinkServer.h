#pragma once
// The program's end of the host link: a server with one thread of its own
// that owns the two shared blocks and the request socket while it runs.
// Per request of the device library it calls the process callback with the
// data block and then replies; when it ends (die request, client gone, a
// failed reply) it clears the control words, calls the dead callback and
// releases the blocks.
//
// The record is shared by its owner and its thread: detach and destroy stay
// safe after the thread has ended, and the memory goes with the last of the
// two. Create, attach, detach and destroy run on the owner's (GUI) thread;
// both callbacks run on the server thread.

#include "platform/hostlink/LinkLayout.h"
#include "platform/hostlink/LinkPriority.h"

#include <string>
#include <sys/types.h>

namespace zentor
{

using LinkProcessCallback = void (*)(hostlink::LinkDataBlock* data, void* user);
using LinkDeadCallback = void (*)(void* user);

// Where the server publishes itself and whom it serves; the defaults are
// the blocks' names, the socket in the private run-time folder, this user
// and the system's scheduling. Tests change them.
struct LinkServerOptions
{
    std::string dataBlockName;
    std::string controlBlockName;
    std::string socketPath;
    uid_t clientUid;
    hostlink::LinkSchedulingSystem* scheduling;
    int idleSleepMs = 300;
};
LinkServerOptions defaultLinkServerOptions();

struct ztr_ah_server;

// A record with every field clear; null only when it cannot be allocated.
ztr_ah_server* ztr_ah_server_create(const LinkServerOptions& options = defaultLinkServerOptions());
// Creates or opens and maps both blocks, then starts the thread: 0, or
// non-zero (no thread, no dead callback) when a block cannot be made,
// checked or mapped, or the thread cannot start.
int ztr_ah_server_attach(ztr_ah_server* server, LinkProcessCallback process, LinkDeadCallback dead,
                         void* user);
// Asks the thread to end; does not wait.
void ztr_ah_server_detach(ztr_ah_server* server);
// Detaches and gives up the owner's share of the record; the owner must
// not use it afterwards.
void ztr_ah_server_destroy(ztr_ah_server* server);

} // namespace zentor
