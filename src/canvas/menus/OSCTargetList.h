#pragma once
// The OSC client's list of targets as the selection menu reads it: the
// target ids, each target's name and address, and which modules each target
// receives. The OSC client installs itself; without one there are
// no targets. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::canvas
{

struct OSCTargetInfo
{
    std::string name;
    std::string host;
    int32_t port = 0;
};

class OSCTargetList
{
public:
    virtual ~OSCTargetList() = default;
    virtual void getTargetIds(std::vector<int32_t>& ids) = 0;
    // False when no target has the id.
    virtual bool getTarget(int32_t id, OSCTargetInfo& target) = 0;
    virtual bool hasModuleTarget(const std::string& moduleId, int32_t targetId) = 0;
    virtual void addModuleTarget(const std::string& moduleId, int32_t targetId) = 0;
    virtual void removeModuleTarget(const std::string& moduleId, int32_t targetId) = 0;
};

// Not owned; null removes it.
void setOSCTargetList(OSCTargetList* list);
OSCTargetList* getOSCTargetList();

} // namespace zentor::canvas
