/*
 * Supplies the test side of the OSC client: a network that records and can hold up sends, a
 * loopback receiver, a text form for bundles and a small module tree with a client. The network
 * stands in front of the real socket calls, and passes a datagram on only when delivery is on and
 * it is addressed to 127.0.0.1. One mutex guards its socket lists, its records and the gate,
 * because sends and checks may come from different threads. Tests read the records as copies, or
 * receive the real datagrams on the loopback socket.
 */
#include "OSCClientFixture.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"

#include <lo/lo_lowlevel.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace zentor::test
{

namespace
{
// Each thread has its own copy, off at first, so a thread must mark itself. The network then
// counts the calls made on marked threads and ignores the others.
thread_local bool markedThread = false;
} // namespace

void markCallingThread(bool on)
{
    markedThread = on;
}

TestNetwork::TestNetwork()
{
    setOSCClientNetwork(this);
}

TestNetwork::~TestNetwork()
{
    // The pointer to this object is withdrawn before its members are destroyed.
    setOSCClientNetwork(nullptr);
}

void TestNetwork::count()
{
    if (markedThread)
        callsOnMarkedThread.fetch_add(1);
}

// Names come from the test's own table, so no lookup leaves the process. The hook runs before the
// search, which lets a test delay or observe the call. An unknown name or an address that does not
// parse as IPv4 gives false.
bool TestNetwork::resolve(const std::string& host, in_addr& address)
{
    count();
    if (onResolve)
        onResolve();
    auto found = hosts.find(host);
    return found != hosts.end() && inet_pton(AF_INET, found->second.c_str(), &address) == 1;
}

int TestNetwork::makeSocket()
{
    count();
    const int socket = posixOSCClientNetwork().makeSocket();
    // The descriptor is real, and a failed one is returned but not listed. The list of open
    // sockets is what a later send is checked against.
    std::lock_guard<std::mutex> hold(lock);
    if (socket >= 0)
        open.push_back(socket);
    return socket;
}

bool TestNetwork::bindAnyPort(int socket)
{
    count();
    return posixOSCClientNetwork().bindAnyPort(socket);
}

// Must be called with the lock held. While the gate is closed it announces that a sender has
// arrived and then waits. Waiting releases the lock, which is what lets openGate get in to change
// the flag.
void TestNetwork::pass(std::unique_lock<std::mutex>& hold)
{
    if (!gateClosed)
        return;
    waiting = true;
    gateChanged.notify_all();
    gateChanged.wait(hold, [&] { return !gateClosed; });
    waiting = false;
}

// Must be called with the lock held, as it reads the open sockets and adds to the records. The
// check for a closed socket comes before the recording switch, so it counts even when datagrams
// are not kept.
void TestNetwork::note(int socket, const void* bytes, size_t length, const sockaddr_in& to)
{
    if (std::find(open.begin(), open.end(), socket) == open.end())
        sendsOnClosedSocket.fetch_add(1);
    if (!record.load())
        return;
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &to.sin_addr, host, sizeof host);
    datagrams.push_back(
        {socket, host, ntohs(to.sin_port), std::string(static_cast<const char*>(bytes), length)});
}

bool TestNetwork::delivers(const sockaddr_in& to) const
{
    return deliver.load() && to.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

ssize_t TestNetwork::sendTo(int socket, const void* bytes, size_t length, const sockaddr_in& to)
{
    count();
    {
        std::unique_lock<std::mutex> hold(lock);
        pass(hold);
        note(socket, bytes, length, to);
    }
    // The lock is already released, so a real send does not hold up other threads. A datagram that
    // is not delivered reports its full length, as a complete send would.
    return delivers(to) ? posixOSCClientNetwork().sendTo(socket, bytes, length, to) : ssize_t(length);
}

size_t TestNetwork::sendBatch(int socket, const OSCOutgoingDatagram* datagrams, size_t count,
                              const sockaddr_in& to)
{
    // With batches off, the base class handles the call, and nothing is added to the batch sizes.
    if (!batches.load())
        return OSCClientNetwork::sendBatch(socket, datagrams, count, to);
    // The parameter named count hides the method, so the call has to go through this.
    this->count();
    {
        std::unique_lock<std::mutex> hold(lock);
        pass(hold);
    }
    // The real call may take fewer datagrams than offered. Just the ones taken are recorded: if 3
    // of 5 go out, the batch size is 3 and three datagrams are noted.
    const size_t taken =
        delivers(to) ? posixOSCClientNetwork().sendBatch(socket, datagrams, count, to) : count;
    std::lock_guard<std::mutex> hold(lock);
    batchCalls.push_back(taken);
    for (size_t i = 0; i < taken; ++i)
        note(socket, datagrams[i].bytes, datagrams[i].length, to);
    return taken;
}

std::vector<size_t> TestNetwork::batchSizes()
{
    std::lock_guard<std::mutex> hold(lock);
    return batchCalls;
}

void TestNetwork::closeSocket(int socket)
{
    count();
    {
        std::lock_guard<std::mutex> hold(lock);
        // The socket leaves the list before it is really closed. Once closed, its number may be
        // given to a socket another thread makes, and erasing afterwards would strike out that new
        // one.
        open.erase(std::remove(open.begin(), open.end(), socket), open.end());
        closed.push_back(socket);
    }
    posixOSCClientNetwork().closeSocket(socket);
}

void TestNetwork::closeGate()
{
    std::lock_guard<std::mutex> hold(lock);
    gateClosed = true;
}

void TestNetwork::openGate()
{
    std::lock_guard<std::mutex> hold(lock);
    gateClosed = false;
    // The sender held at the gate and the test in waitAtGate share one condition variable with
    // different conditions, so all waiters are woken and each checks its own.
    gateChanged.notify_all();
}

bool TestNetwork::waitAtGate()
{
    std::unique_lock<std::mutex> hold(lock);
    // Returns false if no sender has reached the gate within five seconds, so a test fails instead
    // of hanging.
    return gateChanged.wait_for(hold, std::chrono::seconds(5), [&] { return waiting; });
}

std::vector<SentDatagram> TestNetwork::sent()
{
    std::lock_guard<std::mutex> hold(lock);
    return datagrams;
}

std::vector<int> TestNetwork::closedSockets()
{
    std::lock_guard<std::mutex> hold(lock);
    return closed;
}

std::vector<int> TestNetwork::openSockets()
{
    std::lock_guard<std::mutex> hold(lock);
    return open;
}

// The port is left at 0, so the system picks a free one on loopback. It is read back afterwards,
// because it is not known until the bind is done.
Receiver::Receiver()
{
    descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length);
    boundPort = ntohs(local.sin_port);
}

Receiver::~Receiver()
{
    close(descriptor);
}

// An empty result stands for a timeout, an error or an empty datagram alike. A datagram longer
// than the 4096-byte buffer is cut to that size.
std::string Receiver::receive(int milliseconds)
{
    pollfd watched{descriptor, POLLIN, 0};
    if (poll(&watched, 1, milliseconds) <= 0)
        return {};
    char buffer[4096];
    const ssize_t received = recv(descriptor, buffer, sizeof buffer, 0);
    return received > 0 ? std::string(buffer, size_t(received)) : std::string();
}

std::vector<std::string> Receiver::receiveAll(int quietMilliseconds)
{
    std::vector<std::string> all;
    // The first datagram may take up to two seconds. After that the loop ends at the first gap
    // longer than the quiet time, so every call pays for one such gap at the end.
    for (std::string next = receive(2000); !next.empty(); next = receive(quietMilliseconds))
        all.push_back(next);
    return all;
}

std::string describeBundle(const std::string& bytes)
{
    // The 20 bytes are the 8-byte bundle mark with its terminator, an 8-byte time tag and the
    // 4-byte size of the first element. The explicit length 8 keeps the terminator in the
    // comparison.
    if (bytes.size() < 20 || bytes.compare(0, 8, std::string("#bundle\0", 8)) != 0)
        return "not a bundle";
    const char* message = bytes.data() + 20;
    const size_t length = bytes.size() - 20;
    int result = 0;
    lo_message parsed = lo_message_deserialise(const_cast<char*>(message), length, &result);
    if (!parsed)
        return "unreadable message";
    // A message begins with its address and a terminator, so building a string from its start
    // takes the address alone. A message to /a with the float 0.5 comes out as "/a f 0.500000".
    std::string text = message;
    const char* types = lo_message_get_types(parsed);
    text += std::string(" ") + types;
    lo_arg** values = lo_message_get_argv(parsed);
    for (int i = 0; types[i] != 0; ++i)
    {
        char number[64];
        text += ' ';
        // liblo's argument words are only 4-byte aligned: read them as bytes.
        const char* value = reinterpret_cast<const char*>(values[i]);
        if (types[i] == 'f')
        {
            float f = 0;
            std::memcpy(&f, value, sizeof f);
            std::snprintf(number, sizeof number, "%f", double(f));
            text += number;
        }
        else if (types[i] == 'i')
        {
            int32_t n = 0;
            std::memcpy(&n, value, sizeof n);
            text += std::to_string(n);
        }
        else if (types[i] == 's')
        {
            // String values can be appended directly, as they end in a terminator. Types other
            // than f, i and s add just the space.
            text += value;
        }
    }
    // The value pointers lead into the message's own data, so it is freed after the last of them
    // has been read.
    lo_message_free(parsed);
    return text;
}

ParameterModule::ParameterModule()
{
    setTypeId("com.zentor.test.Parameters");
    setTypeName("Parameters");
}

Parameter& ParameterModule::add(std::unique_ptr<Parameter> parameter)
{
    return adoptParameter(std::move(parameter));
}

OSCClientTest::OSCClientTest() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
{
    // The preference is written before any client exists, as the client is made later, on first
    // use.
    Prefs::writeInt(SettingsKeys::OSC_client, 1);
    root = std::make_unique<TrunelGroup>();
    root->applyName("Top");
    root->init(&context, &dsp);
    voice = new TrunelGroup();
    voice->applyName("Voice");
    voice->init(&context, &dsp);
    root->addTrunel(voice);
    filter = addModule(*voice, "Filter 1");
}

ParameterModule* OSCClientTest::addModule(TrunelGroup& group, const std::string& name)
{
    auto* module = new ParameterModule();
    module->applyName(name);
    module->init(&context, &dsp);
    group.addTrunel(module);
    return module;
}

OSCClientTest::~OSCClientTest()
{
    // The client goes first, while the modules its targets refer to still exist.
    owned.reset();
    root.reset();
}

// The client is created at the first call, so a test can still change preferences or install a
// network before its constructor runs.
OSCClient& OSCClientTest::client()
{
    if (!owned)
        owned = std::make_unique<OSCClient>();
    return *owned;
}

// Adding the target fills in the id, which the second call needs to tie the module to it. The
// expectations report a failure but do not stop the test.
int32_t OSCClientTest::targetFor(Receiver& receiver, const std::string& name, Trunel& module)
{
    int32_t id = 0;
    EXPECT_TRUE(client().addTarget(name, "127.0.0.1", int64_t(receiver.port()), id, nullptr));
    EXPECT_TRUE(client().addModuleTarget(module.getUID(), id));
    return id;
}

Parameter& OSCClientTest::number(ParameterModule& module, const std::string& name, double value,
                                 DisplayCurve curve)
{
    // The running id gives each parameter made through this helper a different number, even across
    // modules of the same fixture.
    auto parameter = std::make_unique<Parameter>(&module, nextParameterId++, name, value, GuiType::Slider,
                                                 true, "", uint16_t(2), 0.0, 20000.0, 0.01, curve, "");
    parameter->setValue(value);
    return module.add(std::move(parameter));
}

} // namespace zentor::test
