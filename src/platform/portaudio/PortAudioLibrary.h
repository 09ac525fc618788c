#pragma once
// The few PortAudio calls the device manager makes to list the audio
// devices, behind an interface so tests can hand in a table of their own.
// The stream calls belong to the audio device module, not here.

#include <string>

namespace zentor::platform
{

// The name of PortAudio's JACK client, set before the library starts.
inline constexpr char kJackAudioClientName[] = "Zentor Trunel";

// What PortAudio tells of one device.
struct PortAudioDeviceInfo
{
    std::string name;
    int hostApi = 0;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultLowInputLatency = 0.0;
    double defaultLowOutputLatency = 0.0;
    double defaultHighInputLatency = 0.0;
    double defaultHighOutputLatency = 0.0;
    double defaultSampleRate = 0.0;
};

class PortAudioLibrary
{
public:
    // Receives each debug message of the library, without a line end added.
    using DebugPrint = void (*)(const char* message);

    virtual ~PortAudioLibrary() = default;

    virtual std::string versionText() = 0;
    // Installs the hook where the library offers one; else does nothing.
    virtual void setDebugPrint(DebugPrint print) = 0;
    // PortAudio error numbers: 0 success, negative on failure.
    virtual int initialize() = 0;
    virtual int terminate() = 0;
    // Whether terminate may run: not once a stream was abandoned, nor while
    // the library holds a client of a JACK server that went away (either
    // would block or end the process); else the reason, for the log.
    virtual bool mayTerminate(std::string& reason)
    {
        (void)reason;
        return true;
    }
    virtual std::string errorText(int error) = 0;
    // The device count, or a negative error number.
    virtual int deviceCount() = 0;
    // False when the library has no information for the number.
    virtual bool deviceInfo(int index, PortAudioDeviceInfo& info) = 0;
    virtual std::string hostApiName(int hostApi) = 0;
};

// The system's PortAudio library; lives for the whole process.
PortAudioLibrary& systemPortAudio();

} // namespace zentor::platform
