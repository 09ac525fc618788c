#pragma once
// The game controllers, mice and keyboards of the machine, for the patch.
//
// ZHIDManager (one per process, made on first use by the HID-to-MIDI
// module, deleted by the application at exit) opens a ZHIDDevice for every
// readable device of the installed backend (platform/hid/HIDBackend.h) and
// runs a thread that waits in poll on every device and a wake descriptor,
// reads what arrives and passes each changed element to the device's
// element listeners, on that thread.
//
// A device whose stream fails (unplugged: reads give ENODEV) is dropped on
// the thread: its port is closed, its listeners are told once, and it is
// never read again; the object stays in the list until close, so nothing
// reads a freed device. Devices attached later are not seen.
//
// Threads: init, start, close and the listener lists on the GUI thread;
// the element listener list of a device is guarded by the device's lock,
// which the thread holds while it calls the listeners.

#include "platform/hid/HIDBackend.h"

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{

struct HIDElement
{
    // 0 axis (hats too), 2 button.
    int kind = 0;
    // Position within its kind on the device, from 0, in offset order.
    int index = 0;
    std::string name;
    bool hasRange = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t offset = 0;
};

class ZHIDElementUpdateListener
{
public:
    virtual ~ZHIDElementUpdateListener() = default;
    // The manager's thread.
    virtual void elementChanged(const HIDElement& element, uint32_t timeStamp, int32_t value) = 0;
    // The device is gone; no element changes follow. The manager's thread.
    virtual void deviceGone() {}
};

class ZHIDManagerListener
{
public:
    virtual ~ZHIDManagerListener() = default;
    virtual void hidDevicesChanged() = 0;
};

class ZHIDDevice
{
public:
    ZHIDDevice(int number, const platform::hid::DeviceInfo& info);
    ~ZHIDDevice();
    ZHIDDevice(const ZHIDDevice&) = delete;
    ZHIDDevice& operator=(const ZHIDDevice&) = delete;

    const std::string& getName() const { return name; }
    // 0 mouse, 1 keyboard, 2 game device, 3 unsupported.
    int getType() const { return type; }
    int getDeviceNumber() const { return number; }
    size_t getElementCount() const { return elements.size(); }
    // By record offset.
    const std::map<uint32_t, HIDElement>& getElements() const { return elements; }
    bool isGone() const { return gone.load(); }

    // Adds once. GUI thread.
    void addElementListener(ZHIDElementUpdateListener* listener);
    // After it returns the listener is not called again. GUI thread.
    void removeElementListener(ZHIDElementUpdateListener* listener);

    // The manager's thread.
    void attach(std::unique_ptr<platform::hid::DevicePort> port);
    int descriptor() const;
    // hungUp: the wait reported an error or hang-up on the descriptor.
    void readBufferedData(bool hungUp = false);
    void dispatchElementData(const platform::hid::ElementChange& change);
    void close();

private:
    void drop(const std::string& problem);

    std::string name;
    int type;
    int number;
    std::map<uint32_t, HIDElement> elements;
    std::unique_ptr<platform::hid::DevicePort> port;
    std::vector<platform::hid::ElementChange> changes;
    std::atomic<bool> gone{false};
    std::mutex listenerLock;
    std::vector<ZHIDElementUpdateListener*> listeners;
};

// Where the manager gets its backend: the program installs one (evdev, or
// the fake under test); without one the manager finds no device. GUI thread.
class HIDBackendSource
{
public:
    virtual ~HIDBackendSource() = default;
    virtual std::unique_ptr<platform::hid::HIDBackend> makeBackend() = 0;
};
void setHIDBackendSource(HIDBackendSource* source);
HIDBackendSource* getHIDBackendSource();

class ZHIDManager
{
public:
    ZHIDManager();
    // Runs close.
    ~ZHIDManager();
    ZHIDManager(const ZHIDManager&) = delete;
    ZHIDManager& operator=(const ZHIDManager&) = delete;

    // Opens the devices; true when at least one was found.
    bool init();
    // Starts the thread (once).
    void start();
    // Stops the thread, then closes every device.
    void close();
    // One wait of the thread.
    void waitForEvents();

    bool isInitialized() const { return initialized; }
    bool isRunning() const { return running.load(); }
    const std::vector<std::unique_ptr<ZHIDDevice>>& getDevices() const { return devices; }
    void addListener(ZHIDManagerListener* listener);
    void removeListener(ZHIDManagerListener* listener);

private:
    void run();

    std::unique_ptr<platform::hid::HIDBackend> backend;
    std::vector<std::unique_ptr<ZHIDDevice>> devices;
    std::vector<ZHIDManagerListener*> listeners;
    bool initialized = false;
    std::thread thread;
    int wakeDescriptor = -1;
    std::atomic<bool> quit{false};
    std::atomic<bool> running{false};
    // The thread's poll set, remade every wait.
    std::vector<pollfd> waits;
    std::vector<ZHIDDevice*> waiting;
};

} // namespace zentor
