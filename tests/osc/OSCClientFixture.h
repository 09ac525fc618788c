#pragma once
// Helpers of the OSC client tests: a network seam that resolves only the
// names it is given (so no look-up leaves the machine), counts its calls on a
// marked thread, records every datagram and delivers only those meant for
// 127.0.0.1; a UDP receiver on a free loopback port; a module with
// parameters of its own; and a client over temporary settings.

#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "osc/OSCClient.h"
#include "osc/OSCClientNetwork.h"
#include "support/NullContext.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zentor::test
{

// Marks the thread whose socket calls the network counts.
void markCallingThread(bool on);

struct SentDatagram
{
    int socket;
    std::string host; // dotted
    int port;
    std::string bytes;
};

class TestNetwork : public OSCClientNetwork
{
public:
    TestNetwork();
    ~TestNetwork() override;

    bool resolve(const std::string& host, in_addr& address) override;
    int makeSocket() override;
    bool bindAnyPort(int socket) override;
    ssize_t sendTo(int socket, const void* bytes, size_t length, const sockaddr_in& to) override;
    // With batches on, takes what the POSIX network takes in one call (the
    // gate, the records and the delivery as for sendTo); otherwise one
    // datagram through sendTo.
    size_t sendBatch(int socket, const OSCOutgoingDatagram* datagrams, size_t count,
                     const sockaddr_in& to) override;
    void closeSocket(int socket) override;

    // Names that resolve, to dotted addresses.
    std::map<std::string, std::string> hosts{{"localhost", "127.0.0.1"}, {"127.0.0.1", "127.0.0.1"}};
    // Called at each look-up, before it is answered.
    std::function<void()> onResolve;
    // Socket calls made on the marked thread.
    std::atomic<int> callsOnMarkedThread{0};
    // While closed, sendTo waits at the gate (the sending thread stands still).
    void closeGate();
    void openGate();
    // Waits until a send stands at the closed gate.
    bool waitAtGate();
    // When false, datagrams are only recorded.
    std::atomic<bool> deliver{true};
    std::atomic<bool> record{true};
    std::atomic<bool> batches{false};
    // The datagrams of each batch call, with batches on.
    std::vector<size_t> batchSizes();

    std::vector<SentDatagram> sent();
    std::vector<int> closedSockets();
    std::vector<int> openSockets();
    // A send on a socket that was closed (never expected).
    std::atomic<int> sendsOnClosedSocket{0};

private:
    void count();
    // Caller holds the lock: waits while the gate is closed.
    void pass(std::unique_lock<std::mutex>& hold);
    // Caller holds the lock: records the datagram.
    void note(int socket, const void* bytes, size_t length, const sockaddr_in& to);
    bool delivers(const sockaddr_in& to) const;

    std::mutex lock;
    std::condition_variable gateChanged;
    bool gateClosed = false;
    bool waiting = false;
    std::vector<SentDatagram> datagrams;
    std::vector<size_t> batchCalls;
    std::vector<int> open;
    std::vector<int> closed;
};

// A UDP socket on a free port of 127.0.0.1.
class Receiver
{
public:
    Receiver();
    ~Receiver();
    int port() const { return boundPort; }
    // The next datagram within the time, or empty.
    std::string receive(int milliseconds = 2000);
    // Every datagram until none came for the time.
    std::vector<std::string> receiveAll(int quietMilliseconds = 200);

private:
    int descriptor = -1;
    int boundPort = 0;
};

// "address ,tags args" as oscdump prints a message, for a bundle holding one.
std::string describeBundle(const std::string& bytes);

// A module whose parameters a test adds.
class ParameterModule : public Trunel
{
public:
    ParameterModule();
    void process() override {}
    Parameter& add(std::unique_ptr<Parameter> parameter);
    void parameterUpdate(int32_t, Parameter*) override {}
};

// Settings, the network seam, a top group holding the group "Voice" with the
// module "Filter 1", and a client made on demand.
class OSCClientTest : public ::testing::Test
{
protected:
    OSCClientTest();
    ~OSCClientTest() override;

    // Makes the client (settings written before are read).
    OSCClient& client();
    void destroyClient() { owned.reset(); }
    // A target on the receiver's port, with the module sent to it.
    int32_t targetFor(Receiver& receiver, const std::string& name, Trunel& module);
    Parameter& number(ParameterModule& module, const std::string& name, double value,
                      DisplayCurve curve = DisplayCurve::Linear);
    // A module of that name made ready in the group, which owns it.
    ParameterModule* addModule(TrunelGroup& group, const std::string& name);

    TempSettings settings;
    TestNetwork network;
    DSPInfo dsp;
    NullContext context;
    std::unique_ptr<TrunelGroup> root;
    TrunelGroup* voice = nullptr;
    ParameterModule* filter = nullptr;

private:
    std::unique_ptr<OSCClient> owned;
    int32_t nextParameterId = 1;
};

} // namespace zentor::test
