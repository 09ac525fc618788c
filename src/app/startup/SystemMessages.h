#pragma once
// The system's notifications to the main window: suspend and resume from
// logind's PrepareForSleep(boolean) signal (org.freedesktop.login1.Manager on
// /org/freedesktop/login1, system bus) through GDBus, and the MIDI backend's
// notice that the machine's ports changed. Each becomes a call of
// SystemMessageTarget::onSystemMessage on the GUI thread: the bus signal is
// dispatched by the GUI thread's main context, the port notice is polled on
// GUI idle. Without a bus the watcher logs once and goes on.

#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{

namespace SystemMessage
{
enum : int
{
    // The machine is about to sleep.
    Suspend = 4,
    // The device tree changed (MIDI ports came or went).
    DeviceNodesChanged = 7,
    // The machine woke up.
    ResumeAutomatic = 18,
};
} // namespace SystemMessage

class SystemMessageTarget
{
public:
    virtual ~SystemMessageTarget() = default;
    // GUI thread; code is one of SystemMessage.
    virtual void onSystemMessage(int code, int64_t data) = 0;
};

// The MIDI driver as a device change reaches it.
class MIDIPortWatch
{
public:
    virtual ~MIDIPortWatch() = default;
    // True once after the backend noticed that the machine's ports changed.
    virtual bool takePortsChanged() = 0;
    // Compares the driver's port lists with the machine's and refreshes them.
    virtual void refreshDevices() = 0;
};

// The installed MIDI backend and MIDIDriver::refreshDevices.
class DriverPortWatch : public MIDIPortWatch
{
public:
    bool takePortsChanged() override;
    void refreshDevices() override;
};

// The watch of the MIDI driver, for the process.
MIDIPortWatch& driverPortWatch();

class SystemMessages
{
public:
    struct Options
    {
        // A D-Bus address; empty for the system bus.
        std::string busAddress;
        // Only signals from this bus name count; empty takes any sender.
        std::string sender = "org.freedesktop.login1";
        // Null for the MIDI driver's (not owned).
        MIDIPortWatch* portWatch = nullptr;
        // False leaves the bus alone.
        bool watchBus = true;
    };

    // GUI thread; target must outlive the watcher.
    SystemMessages(SystemMessageTarget& target, const Options& options);
    ~SystemMessages();
    SystemMessages(const SystemMessages&) = delete;
    SystemMessages& operator=(const SystemMessages&) = delete;

    // True while the sleep signal is watched.
    bool isWatchingBus() const;
    // GUI idle: a port notice becomes the device-change message.
    void poll();
    MIDIPortWatch& getPortWatch() { return *portWatch; }

private:
    struct Bus;

    SystemMessageTarget& target;
    MIDIPortWatch* portWatch;
    std::unique_ptr<Bus> bus;
};

} // namespace zentor
