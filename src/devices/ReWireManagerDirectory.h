#pragma once
// The module factory's and the preferences' view of the devices the mixer
// manager found (ReWireDirectory over ReWireManager). GUI thread.

#include "factory_binder/ReWireDirectory.h"

namespace zentor
{

class ReWireManager;

class ReWireManagerDirectory : public ReWireDirectory
{
public:
    explicit ReWireManagerDirectory(ReWireManager& manager) : manager(manager) {}

    uint32_t getNumDevices() override;
    bool isDeviceOffered(uint32_t index) override;
    std::string getDeviceName(uint32_t index) override;
    bool isDeviceFree(uint32_t index) override;
    const void* getDeviceInfo(uint32_t index) override;
    void* getDeviceContext(uint32_t index) override;
    int getDeviceChannelCount(uint32_t index) override;
    void setDeviceModule(uint32_t index, Trunel* module) override;
    void claimDevice(uint32_t index) override;

private:
    ReWireManager& manager;
};

} // namespace zentor
