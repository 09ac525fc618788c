/*
 * Builds OSC packets as byte strings, sends them, and records what the handlers receive. The
 * hand-made builders return pieces that are joined with +, so a test can also put together bytes
 * that break the format, while liblo supplies an encoding made independently of them. Recorded
 * calls go into one list for the whole process, filled by the dispatching thread and read as
 * copies by the test, which has to clear it between steps.
 */
#include "OSCTestSupport.h"

#include <arpa/inet.h>
#include <lo/lo.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "osc/OSCArguments.h"

namespace zentor::test
{

namespace
{

std::mutex callLock;
std::vector<OSCCall> calls;

} // namespace

std::string oscWord(uint32_t value)
{
    // Shifting gives big-endian bytes on any host: 1 becomes 00 00 00 01.
    std::string word(4, '\0');
    word[0] = char(value >> 24);
    word[1] = char(value >> 16);
    word[2] = char(value >> 8);
    word[3] = char(value);
    return word;
}

std::string oscFloatWord(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.0 becomes 3f 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return oscWord(bits);
}

std::string oscString(const std::string& text)
{
    std::string padded = text;
    // The zero byte is added even when the text already fills its words, so "/x" takes 4 bytes,
    // "/play" 8, and a text of four characters also 8.
    padded.push_back('\0');
    while (padded.size() % 4 != 0)
        padded.push_back('\0');
    return padded;
}

std::string oscBundle(const std::vector<std::string>& elements, uint64_t timeTag)
{
    // The length is given because the string would otherwise end before the zero byte that belongs
    // to the marker.
    std::string bundle("#bundle\0", 8);
    bundle += oscWord(uint32_t(timeTag >> 32)) + oscWord(uint32_t(timeTag));
    for (const std::string& element : elements)
        bundle += oscWord(uint32_t(element.size())) + element;
    return bundle;
}

std::string lioMessage(const std::string& address, const std::string& types,
                       const std::vector<std::string>& values)
{
    lo_message message = lo_message_new();
    for (size_t i = 0; i < types.size(); ++i)
    {
        // Each type uses up one value, even T, which ignores it, so "Ti" needs two. Too few values
        // make at() throw.
        const std::string& value = values.at(i);
        switch (types[i])
        {
        case 'i':
            lo_message_add_int32(message, std::atoi(value.c_str()));
            break;
        case 'f':
            lo_message_add_float(message, std::strtof(value.c_str(), nullptr));
            break;
        case 'd':
            lo_message_add_double(message, std::strtod(value.c_str(), nullptr));
            break;
        case 'h':
            lo_message_add_int64(message, std::atoll(value.c_str()));
            break;
        case 's':
            lo_message_add_string(message, value.c_str());
            break;
        case 'T':
            lo_message_add_true(message);
            break;
        default:
            break;
        }
    }
    size_t size = 0;
    // Given no buffer, liblo allocates one that the caller must free. The bytes contain zeros, so
    // they are copied by size.
    void* bytes = lo_message_serialise(message, address.c_str(), nullptr, &size);
    std::string result(static_cast<const char*>(bytes), size);
    std::free(bytes);
    lo_message_free(message);
    return result;
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, since a negative char would index before the digits.
    for (unsigned char c : bytes)
    {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

void recordingHandler(const char* address, void* userData, int32_t length, const char* arguments,
                      uint64_t timeTag, const OSCReturnAddress* sender)
{
    (void)timeTag;
    (void)sender;
    OSCCall call;
    call.address = address;
    call.tag = userData ? static_cast<const char*>(userData) : "";
    // Parsing is done before the lock is taken, which then covers just the append.
    parseArguments(length, arguments, call.arguments);
    std::lock_guard<std::mutex> hold(callLock);
    calls.push_back(std::move(call));
}

std::vector<OSCCall> oscCalls()
{
    std::lock_guard<std::mutex> hold(callLock);
    return calls;
}

void clearOSCCalls()
{
    std::lock_guard<std::mutex> hold(callLock);
    calls.clear();
}

std::vector<std::string> oscCallTags()
{
    std::vector<std::string> tags;
    // Works on the copy from oscCalls and must not hold callLock itself, because a std::mutex
    // cannot be locked twice by one thread.
    for (const OSCCall& call : oscCalls())
        tags.push_back(call.tag);
    return tags;
}

bool sendRaw(const std::string& host, int port, const std::vector<std::string>& hexPackets)
{
    std::string command =
        std::string("python3 ") + TRUNEL_OSC_RAW_SENDER + " " + host + " " + std::to_string(port);
    for (const std::string& packet : hexPackets)
        command += " " + packet;
    // Returns after the sender has ended, and is true only for exit code 0.
    return std::system(command.c_str()) == 0;
}

bool sendDatagram(const std::string& host, int port, const std::string& bytes)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host.c_str(), &to.sin_addr);
    ssize_t sent = sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    // True means the system took the whole datagram, not that anyone received it.
    return sent == ssize_t(bytes.size());
}

} // namespace zentor::test
