/*
 * Passes the device-listing calls on to PortAudio and sends ALSA's error messages to the same
 * debug hook. The hook should be set before initialize, since messages that arrive without one are
 * dropped. mayTerminate is to be asked before terminate, which does not check for itself. Null
 * texts from PortAudio come back as empty strings.
 */
#include "platform/portaudio/PortAudioLibrary.h"

#include "platform/portaudio/JackConnections.h"
#include "platform/portaudio/PortAudioStreams.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zentor::platform
{

namespace
{

// Kept outside the class because ALSA's handler is a plain function that gets no object pointer.
PortAudioLibrary::DebugPrint debugPrint = nullptr;

// What ALSA prints while the library lists its devices ("Unknown PCM ...")
// goes where the library's own messages go, not to stderr.
void alsaToDebugPrint(const char* file, int line, const char* function, int error, const char* format, ...)
{
    if (!debugPrint)
        return;
    char text[512];
    int used = std::snprintf(text, sizeof text, "ALSA %s:%d (%s): ", file ? file : "", line,
                             function ? function : "");
    if (used < 0)
        return;
    // snprintf returns the length the whole text would have had, so used can exceed 512; the
    // subtraction below would then wrap to a huge size.
    if (size_t(used) < sizeof text)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text + used, sizeof text - size_t(used), format, arguments);
        va_end(arguments);
    }
    // Measured anew because either print may have cut its text short. The length is at most 511,
    // which leaves at least one byte for the terminator.
    const size_t length = std::strlen(text);
    // The library's own messages end their lines.
    std::snprintf(text + length, sizeof text - length, "%s%s\n", error != 0 ? ": " : "",
                  error != 0 ? snd_strerror(error) : "");
    debugPrint(text);
}

class SystemPortAudio : public PortAudioLibrary
{
public:
    std::string versionText() override
    {
        const char* text = Pa_GetVersionText();
        return text ? text : "";
    }

    void setDebugPrint(DebugPrint print) override
    {
        // The hook is internal to the library and not every build exports it.
        using Setter = void (*)(DebugPrint);
        // Looked up at run time so that the program still links and starts without the symbol;
        // setter is then null and print receives ALSA's messages alone.
        auto setter = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "PaUtil_SetDebugPrintFunction"));
        if (setter)
            setter(print);
        debugPrint = print;
    }

    int initialize() override
    {
        // The JACK host's client, as other programs show it; the library
        // keeps the pointer.
        PaJack_SetClientName(kJackAudioClientName);
        // Installed before Pa_Initialize, which probes the ALSA devices and sets off most of these
        // messages.
        snd_lib_error_set_handler(&alsaToDebugPrint);
        return Pa_Initialize();
    }
    int terminate() override { return Pa_Terminate(); }
    bool mayTerminate(std::string& reason) override
    {
        if (abandonedStreams() > 0)
        {
            reason = "a stream whose device went away is still open";
            return false;
        }
        // The index is negative when PortAudio has no JACK host, and the server is then not asked
        // at all.
        if (Pa_HostApiTypeIdToHostApiIndex(paJACK) >= 0 && !jackServerAnswers())
        {
            reason = "the JACK server went away";
            return false;
        }
        return true;
    }

    std::string errorText(int error) override
    {
        const char* text = Pa_GetErrorText(static_cast<PaError>(error));
        return text ? text : "";
    }

    int deviceCount() override { return Pa_GetDeviceCount(); }

    bool deviceInfo(int index, PortAudioDeviceInfo& info) override
    {
        // Null for a number out of range; info is then left untouched.
        const PaDeviceInfo* device = Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(index));
        if (!device)
            return false;
        // Copied, because PortAudio owns the device record and frees it when it terminates.
        info.name = device->name ? device->name : "";
        info.hostApi = device->hostApi;
        info.maxInputChannels = device->maxInputChannels;
        info.maxOutputChannels = device->maxOutputChannels;
        info.defaultLowInputLatency = device->defaultLowInputLatency;
        info.defaultLowOutputLatency = device->defaultLowOutputLatency;
        info.defaultHighInputLatency = device->defaultHighInputLatency;
        info.defaultHighOutputLatency = device->defaultHighOutputLatency;
        info.defaultSampleRate = device->defaultSampleRate;
        return true;
    }

    std::string hostApiName(int hostApi) override
    {
        const PaHostApiInfo* api = Pa_GetHostApiInfo(static_cast<PaHostApiIndex>(hostApi));
        return api && api->name ? api->name : "";
    }
};

} // namespace

PortAudioLibrary& systemPortAudio()
{
    // Built at the first call, and the same object is returned from then on.
    static SystemPortAudio library;
    return library;
}

} // namespace zentor::platform
