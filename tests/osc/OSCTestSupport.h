#pragma once
// Helpers of the OSC tests: packet bytes built by hand (for the malformed
// ones) and by liblo, a handler that records its calls, and a server on a
// free port of 127.0.0.1 over temporary settings.

#include "model/services/OSCCallback.h"
#include "osc/OSCAddressSpace.h"
#include "osc/OSCMonitor.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zentor::test
{

// Big-endian words and zero-padded strings.
std::string oscWord(uint32_t value);
std::string oscFloatWord(float value);
std::string oscString(const std::string& text);
// A bundle with a time tag around the elements (each gets its size word).
std::string oscBundle(const std::vector<std::string>& elements, uint64_t timeTag = 1);
// A message written by liblo: types as lo_send takes them ("ifs"), values in order.
std::string lioMessage(const std::string& address, const std::string& types,
                       const std::vector<std::string>& values);
std::string toHex(const std::string& bytes);

// One recorded handler call.
struct OSCCall
{
    std::string address;
    std::string tag; // the user data, a const char* naming the handler
    OSCArgumentList arguments;
};

// A handler whose user data is a const char* tag; records into oscCalls().
void recordingHandler(const char* address, void* userData, int32_t length, const char* arguments,
                      uint64_t timeTag, const OSCReturnAddress* sender);
std::vector<OSCCall> oscCalls();
void clearOSCCalls();
std::vector<std::string> oscCallTags();

// The monitor's window for the tests: keeps every batch it is given.
class RecordingMonitorWindow : public OSCMonitorWindow
{
public:
    void appendIncoming(const std::vector<std::string>& lines) override { record("incoming", lines); }
    void appendOutgoing(const std::vector<std::string>& lines) override { record("outgoing", lines); }
    void appendUnmatched(const std::vector<std::string>& lines) override { record("unmatched", lines); }
    void setMonitoringCheck(bool on) override { check = on; }

    std::vector<std::pair<std::string, std::vector<std::string>>> batches;
    bool check = false;

private:
    void record(const char* list, const std::vector<std::string>& lines)
    {
        batches.emplace_back(list, lines);
    }
};

// Sends the datagrams with the Python sender; true when it ran.
bool sendRaw(const std::string& host, int port, const std::vector<std::string>& hexPackets);
// Sends one datagram from a socket of this process.
bool sendDatagram(const std::string& host, int port, const std::string& bytes);

} // namespace zentor::test
