// The plug-in the factory's tests probe: one library, copied by the tests
// under many names, each copy reading what it is from the text file beside
// it ("<library>.probe", key=value lines). Keys:
//   id         unique ID (decimal, up to 4294967295)
//   name, product, vendor, category, vstVersion, vendorVersion
//   inputs, outputs, synth (1)
//   accept     "all", or pairs "<in type>:<in channels>><out type>:<out channels>"
//              joined by ","
//   shell      sub-plug-ins "<id>:<name>" joined by ",", in the order returned
//   fault      open-null-write, entry-abort, endless-name, close-exit
// The arrangements' last speakers are written, so a block without room for
// all of them is an overflow the address checker stops.

#include "plugins/vst2/Vst2Abi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace zentor;

namespace
{

// The host is handed the address of this one object, so it stays owned by the library and lasts as
// long as the library is loaded.
AEffect effect;
std::map<std::string, std::string> settings;
std::vector<std::pair<int32_t, std::string>> shellPlugins;
// Index of the sub-plug-in the next effShellGetNextPlugin call returns. It only moves forward, so
// the list can be walked once per load.
size_t nextShellPlugin = 0;

std::string setting(const std::string& key, const std::string& fallback = std::string())
{
    const auto found = settings.find(key);
    return found == settings.end() ? fallback : found->second;
}

// A missing key and a key with an empty value both give the fallback. Text that does not start
// with a number reads as 0, not as the fallback.
int64_t number(const std::string& key, int64_t fallback)
{
    const std::string text = setting(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 10);
}

void readSettings()
{
    // The address of a function in this library leads dladdr to the file it was loaded from, which
    // is how each copy finds its own settings. Without a settings file the map stays empty and
    // every key takes its fallback.
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void*>(&readSettings), &info) || !info.dli_fname)
        return;
    FILE* file = std::fopen((std::string(info.dli_fname) + ".probe").c_str(), "r");
    if (!file)
        return;
    char line[1024];
    while (std::fgets(line, sizeof line, file))
    {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Only the first "=" splits the line, so a value may hold more of them. A line without one
        // is skipped, and a repeated key keeps its last value.
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            settings[text.substr(0, equals)] = text.substr(equals + 1);
    }
    std::fclose(file);
    // For "11:Alpha,12:Beta" the first piece ends at 8 and the next starts at 9. No further comma
    // is found, so the second piece runs to the end of the text. A piece without a colon adds
    // nothing.
    const std::string shell = setting("shell");
    size_t start = 0;
    while (start < shell.size())
    {
        size_t end = shell.find(',', start);
        if (end == std::string::npos)
            end = shell.size();
        const std::string piece = shell.substr(start, end - start);
        const size_t colon = piece.find(':');
        // strtoll stops at the colon, so the whole piece can be passed to it.
        if (colon != std::string::npos)
            shellPlugins.emplace_back(int32_t(std::strtoll(piece.c_str(), nullptr, 10)),
                                      piece.substr(colon + 1));
        start = end + 1;
    }
}

void copyText(void* pointer, const std::string& text)
{
    // strncpy fills the rest of the 63 bytes with zeros, so the buffer must hold at least 63 bytes
    // even for a short text.
    std::strncpy(static_cast<char*>(pointer), text.c_str(), 63);
}

bool accepts(const VstSpeakerArrangement* input, const VstSpeakerArrangement* output)
{
    const std::string accepted = setting("accept");
    if (accepted == "all")
        return true;
    char pair[64];
    std::snprintf(pair, sizeof pair, "%d:%d>%d:%d", input->type, input->numChannels, output->type,
                  output->numChannels);
    // The commas around both texts make only whole pairs match: "1:2>1:2" is not found inside
    // "11:2>1:2" or "1:2>1:24". With no accept key the list is ",,", which refuses every pair.
    const std::string list = "," + accepted + ",";
    return list.find("," + std::string(pair) + ",") != std::string::npos;
}

void touchLastSpeaker(VstSpeakerArrangement* arrangement)
{
    if (arrangement->numChannels > 0)
        arrangement->speakers[arrangement->numChannels - 1].type = 1;
}

intptr_t dispatcher(AEffect*, int32_t opcode, int32_t, intptr_t value, void* pointer, float)
{
    const std::string fault = setting("fault");
    switch (opcode)
    {
    case effOpen:
        // The store is volatile so that the compiler keeps it and the fault really happens.
        if (fault == "open-null-write")
            *static_cast<volatile int*>(nullptr) = 1;
        return 0;
    case effClose:
        // _exit ends the process at once with status 0, without exit handlers or flushing of
        // streams, so the status alone looks like a success.
        if (fault == "close-exit")
            _exit(0);
        return 0;
    case effGetEffectName:
        // The call never returns; the sleep only keeps the wait from using a whole processor.
        if (fault == "endless-name")
            for (;;)
                usleep(1000);
        copyText(pointer, setting("name"));
        return 1;
    case effGetProductString:
        copyText(pointer, setting("product"));
        return 1;
    case effGetVendorString:
        copyText(pointer, setting("vendor"));
        return 1;
    case effGetVstVersion:
        return intptr_t(number("vstVersion", 2400));
    case effGetVendorVersion:
        return intptr_t(number("vendorVersion", 1));
    case effGetPlugCategory:
        // Any shell entry makes the category 10, whatever the category key says.
        return shellPlugins.empty() ? intptr_t(number("category", 1)) : 10;
    case effShellGetNextPlugin:
        // A return of 0 ends the list and leaves the host's buffer as it was.
        if (nextShellPlugin >= shellPlugins.size())
            return 0;
        copyText(pointer, shellPlugins[nextShellPlugin].second);
        return shellPlugins[nextShellPlugin++].first;
    case effSetSpeakerArrangement:
    {
        auto* input = reinterpret_cast<VstSpeakerArrangement*>(value);
        auto* output = static_cast<VstSpeakerArrangement*>(pointer);
        // Both blocks are written before the answer is worked out, so a refused pair touches them
        // as well.
        touchLastSpeaker(input);
        touchLastSpeaker(output);
        return accepts(input, output) ? 1 : 0;
    }
    default:
        return 0;
    }
}

void process(AEffect*, float**, float**, int32_t) {}
void setParameter(AEffect*, int32_t, float) {}
float getParameter(AEffect*, int32_t)
{
    return 0.0f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(VstHostCallback)
{
    // The settings must come first: the fault below and every field of the effect are taken from
    // them.
    readSettings();
    if (setting("fault") == "entry-abort")
        std::abort();
    std::memset(&effect, 0, sizeof effect);
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.process = process;
    effect.processReplacing = process;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numInputs = int32_t(number("inputs", 2));
    effect.numOutputs = int32_t(number("outputs", 2));
    effect.flags = effFlagsCanReplacing | (number("synth", 0) == 1 ? effFlagsIsSynth : 0);
    // The step through uint32_t keeps the bits of an ID above the signed range: 4294967295 becomes
    // -1.
    effect.uniqueID = int32_t(uint32_t(number("id", 1)));
    return &effect;
}
