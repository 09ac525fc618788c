#pragma once
// A recording stand-in for the OSC server and client of the OSC modules:
// addresses taken and given back, and every send with its arguments, kept in
// room reserved up front so that a send from a real-time section allocates
// nothing. One thread at a time.

#include "model/services/OSCCallback.h"
#include "model/services/OSCModuleServices.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

struct RecordedArgument
{
    int32_t kind = 0;
    float floatValue = 0.0f;
    int32_t integerValue = 0;
    char text[128] = {};
};

struct RecordedSend
{
    static constexpr size_t kKept = 8;
    // sendMessage: true; sendModuleMessage: false.
    bool plain = true;
    char moduleId[64] = {};
    // The address of sendMessage or the name of sendModuleMessage.
    char address[128] = {};
    size_t count = 0;
    RecordedArgument arguments[kKept];

    // "ff 0.500000 2.700000", as oscdump prints the arguments.
    std::string describe() const;
};

class RecordingOSCServices : public OSCModuleServices
{
public:
    static constexpr size_t kRoom = 2048;

    RecordingOSCServices() { sends.reserve(kRoom); }

    bool addUserAddress(const std::string& address, OSCCallback* receiver) override
    {
        log.push_back("add " + address);
        taken.emplace_back(address, receiver);
        return true;
    }
    bool removeUserAddress(const std::string& address, OSCCallback* receiver) override
    {
        log.push_back("remove " + address);
        for (auto it = taken.begin(); it != taken.end(); ++it)
            if (it->first == address && it->second == receiver)
            {
                taken.erase(it);
                return true;
            }
        return false;
    }
    void sendMessage(const std::string& moduleId, const std::string& address,
                     const OSCModuleArgument* arguments, size_t count) override
    {
        record(true, moduleId.c_str(), address.c_str(), arguments, count);
    }
    void sendModuleMessage(const Trunel& module, const std::string& name, const OSCModuleArgument* arguments,
                           size_t count) override;

    // The addresses held now, in the order taken.
    std::vector<std::string> addresses() const
    {
        std::vector<std::string> out;
        for (const auto& entry : taken)
            out.push_back(entry.first);
        return out;
    }
    std::vector<std::string> describedSends() const
    {
        std::vector<std::string> out;
        for (const RecordedSend& send : sends)
            out.push_back(std::string(send.address) + " " + send.describe());
        return out;
    }

    std::vector<std::string> log;
    std::vector<std::pair<std::string, OSCCallback*>> taken;
    std::vector<RecordedSend> sends;
    // Sends beyond the room, not kept.
    size_t overflow = 0;

private:
    void record(bool plain, const char* moduleId, const char* address, const OSCModuleArgument* arguments,
                size_t count);
};

// Installs the services for the life of the object.
class InstalledOSCServices
{
public:
    explicit InstalledOSCServices(OSCModuleServices& services) { setOSCModuleServices(&services); }
    ~InstalledOSCServices() { setOSCModuleServices(nullptr); }
    InstalledOSCServices(const InstalledOSCServices&) = delete;
    InstalledOSCServices& operator=(const InstalledOSCServices&) = delete;
};

inline OSCArgumentList oscArguments(std::initializer_list<OSCArgument> arguments)
{
    return OSCArgumentList(arguments);
}

} // namespace zentor::test
