/*
 * Keeps its device and port tables in public members that a test fills before the manager reads
 * them, and counts or lists the calls that come back. Failures are switched on through members
 * too: an error code, an exception or a false device count. The fakes do not know each other, so a
 * test that plugs a MIDI port changes the driver's table and then tells the manager itself.
 */
#pragma once
// Recording fakes of what the device manager reaches outside the engine: a
// PortAudio device table, the MIDI driver's ports and the MIDI device factory.

#include "engine/MIDIDriverPorts.h"
#include "engine/MIDIPortFactory.h"
#include "platform/portaudio/PortAudioLibrary.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

class FakePortAudio : public platform::PortAudioLibrary
{
public:
    // A device of the table; no entry (std::nullopt) stands for a number
    // whose information the library cannot give.
    static platform::PortAudioDeviceInfo device(const std::string& name, int api, int inputs, int outputs)
    {
        platform::PortAudioDeviceInfo info;
        info.name = name;
        info.hostApi = api;
        info.maxInputChannels = inputs;
        info.maxOutputChannels = outputs;
        // The low latencies grow with the channel counts so that a test can see which device a
        // value was copied from. With 2 inputs and no output they are 0.012 and 0.02; with 2
        // outputs and no input, 0.01 and 0.022.
        info.defaultLowInputLatency = 0.01 + inputs * 0.001;
        info.defaultLowOutputLatency = 0.02 + outputs * 0.001;
        info.defaultHighInputLatency = 0.1;
        info.defaultHighOutputLatency = 0.2;
        info.defaultSampleRate = 44100.0 + api;
        return info;
    }

    std::string versionText() override { return "FakeAudio V19.7"; }
    void setDebugPrint(DebugPrint print) override { debugPrint = print; }
    int initialize() override
    {
        // Counted before the throw, so a failed attempt counts as well.
        ++initializeCalls;
        if (throwOnInitialize)
            throw std::runtime_error("init");
        return initializeError;
    }
    int terminate() override
    {
        ++terminateCalls;
        return 0;
    }
    std::string errorText(int error) override { return "fake error " + std::to_string(error); }
    // The override lets the count disagree with the table; a negative one plays the library's
    // error code.
    int deviceCount() override { return countOverride ? *countOverride : int(devices.size()); }
    bool deviceInfo(int index, platform::PortAudioDeviceInfo& info) override
    {
        if (index == throwingDevice)
            throw std::runtime_error("device");
        // The range is checked before the slot is read, and an empty slot answers like a number
        // out of range.
        if (index < 0 || size_t(index) >= devices.size() || !devices[size_t(index)])
            return false;
        info = *devices[size_t(index)];
        return true;
    }
    std::string hostApiName(int api) override
    {
        return api >= 0 && size_t(api) < apis.size() ? apis[size_t(api)] : "";
    }

    std::vector<std::string> apis{"ALSA", "JACK Audio Connection Kit"};
    std::vector<std::optional<platform::PortAudioDeviceInfo>> devices;
    int initializeError = 0;
    bool throwOnInitialize = false;
    int throwingDevice = -1;
    std::optional<int> countOverride;
    int initializeCalls = 0;
    int terminateCalls = 0;
    DebugPrint debugPrint = nullptr;
};

class FakeMIDIDriver : public MIDIDriverPorts
{
public:
    void addPort(int number, const std::string& name, int inputs, int outputs,
                 const std::string& interfaceName = "ALSA")
    {
        MIDIPortInfo info;
        info.interfaceName = interfaceName;
        info.portName = name;
        info.inputs = inputs;
        info.outputs = outputs;
        info.deviceNumber = number;
        info.valid = true;
        // Adding a number again replaces its port.
        ports[number] = info;
    }
    void removePort(int number) { ports.erase(number); }

    void listDeviceNumbers(std::vector<int>& numbers) override
    {
        // The map yields the numbers in ascending order, whatever order the ports were added in.
        for (const auto& entry : ports)
            numbers.push_back(entry.first);
    }
    const MIDIPortInfo* findDevice(int number) override
    {
        auto it = ports.find(number);
        // The pointer leads into the map and stays valid until that port is removed; adding other
        // ports does not move it.
        return it == ports.end() ? nullptr : &it->second;
    }
    // Only counted: the ports stay, so a later init() would find them again.
    void clearDevices() override { ++clearCalls; }

    std::map<int, MIDIPortInfo> ports;
    int clearCalls = 0;
};

class FakeMIDIPortFactory : public MIDIPortFactory
{
public:
    void addPort(int number, std::string& identifier) override
    {
        // Each offer gets a new identifier, MidiInput_100 and then MidiInput_101, and the pair is
        // kept for comparison with what the manager posts.
        identifier = "MidiInput_" + std::to_string(next++);
        offered.emplace_back(number, identifier);
    }
    void removePort(int number) override { withdrawn.push_back(number); }

    int next = 100;
    std::vector<std::pair<int, std::string>> offered;
    std::vector<int> withdrawn;
};

} // namespace zentor::test
