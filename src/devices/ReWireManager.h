#pragma once
// The process-wide owner of the link library's mixer role: opens it at
// start-up with the run's sample rate and block size, keeps one record per
// device the library lists, drives the devices that no running module
// drives on GUI idle, and at shut-down closes every kept device and then the
// mixer role, waiting (and telling the user) while linked programs are still
// connected. Every index and count the library hands back is checked before
// use. GUI thread; no lock.

#include "devices/ReWireLibrary.h"
#include "foundation/IdleListeners.h"
#include "foundation/Singleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class ReWireDevice;

struct ReWireDeviceRecord
{
    std::string name;
    // No module stands for the device.
    bool free = true;
    // False for the program's own device and for a device whose record was refused.
    bool offered = true;
    ReWireDevice* module = nullptr;
    // Kept open by the manager while no module holds it.
    ReWireDeviceHandle handle = 0;
};

class ReWireManager : public Singleton<ReWireManager>, public GuiIdleListener
{
public:
    static constexpr uint32_t kMaxDevices = 256;
    // The largest events-per-block value a device may announce.
    static constexpr uint32_t kMaxEventsPerBlock = 4096;
    static constexpr const char* kOwnDeviceName = "Zentor Trunel Device";
    static constexpr const char* kCannotShutDown =
        "Trunel cannot shutdown. Please quit any connected applications.";

    // What the manager needs of the program: the message box (text, quiet),
    // a wait of the given milliseconds that keeps the program responsive,
    // and whether the program runs as a linked device itself.
    struct Hooks
    {
        std::function<void(const std::string&, bool)> showError;
        std::function<void(uint32_t)> wait;
        std::function<bool()> slaveMode;
    };

    ReWireManager();
    // Runs close.
    ~ReWireManager() override;

    void setHooks(Hooks hooks);

    void init(uint32_t sampleRate, uint32_t blockSize);
    void setAudioInfo(uint32_t sampleRate, uint32_t blockSize);

    uint32_t getNumDevices() const { return deviceCount; }
    // Null for an index out of range.
    const ReWireDeviceInfo* getDeviceInfo(uint32_t index) const;
    const ReWireDeviceRecord* getDevice(uint32_t index) const;
    bool isDeviceFree(uint32_t index) const;
    bool isDeviceOffered(uint32_t index) const;
    ReWireDeviceHandle getDeviceContext(uint32_t index) const;
    int getDeviceChannelCount(uint32_t index) const;
    void setDeviceModule(uint32_t index, ReWireDevice* module);
    void claimDevice(uint32_t index);
    void releaseDevice(uint32_t index, ReWireDeviceHandle handle);

    void onGuiIdle(double elapsedMs) override { guiIdle(elapsedMs); }
    void guiIdle(double elapsedMs);
    bool isCloseOK();
    void close();

    bool isOpen() const { return open; }
    uint32_t getBlockSize() const { return blockSize; }
    uint32_t getSampleRate() const { return sampleRate; }
    // The idle output array's capacity in events.
    uint32_t getIdleEventCapacity() const { return idleEventCapacity; }

private:
    bool openMixer();
    void enumerateDevices();
    void closeMixer();
    bool closeAllowedNow(const char* doneLine);
    void showError(const std::string& text, bool quiet);
    void wait(uint32_t ms);
    bool inSlaveMode();

    uint32_t blockSize = 256;
    uint32_t sampleRate = 44100;
    std::vector<std::unique_ptr<ReWireDeviceRecord>> records;
    uint32_t deviceCount = 0;
    std::unique_ptr<ReWireDeviceInfo[]> deviceInfo;
    bool open = false;
    ReWireDriveInput idleInput{};
    ReWireEvent idleInputEvents[2]{};
    ReWireDriveOutput idleOutput{};
    std::unique_ptr<ReWireEvent[]> idleOutputEvents;
    uint32_t idleEventCapacity = 0;
    Hooks hooks;
    bool closed = false;
};

} // namespace zentor
