#include "plugins/vst2/VSTProbe.h"

#include "foundation/Log.h"
#include "platform/library/VSTDLLCache.h"
#include "plugins/vst2/TrunelVST.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace zentor
{
namespace
{

constexpr int32_t kPlugCategoryShell = 10;
constexpr int32_t kIdPlay = 1886151033; // 'play'
constexpr int32_t kIdVsep = 1987274096; // 'vsep'
constexpr int32_t kIdAVr5 = 1096184373; // 'AVr5'

// A zeroed arrangement block with room for all its channels, even beyond
// the eight speakers the record itself declares.
class Arrangement
{
public:
    Arrangement(int32_t type, int32_t channels)
        : bytes(vstSpeakerArrangementSize(size_t(std::max(channels, 0))), 0)
    {
        get()->type = type;
        get()->numChannels = channels;
    }
    VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*>(bytes.data()); }

private:
    std::vector<unsigned char> bytes;
};

struct Speakers
{
    int32_t type;
    int32_t channels;
};

class ProbedPlugin
{
public:
    explicit ProbedPlugin(AEffect* effect) : effect(effect) {}

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* pointer = nullptr,
                      float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, pointer, opt);
    }

    bool accepts(Speakers input, Speakers output)
    {
        Arrangement in(input.type, input.channels);
        Arrangement out(output.type, output.channels);
        return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(in.get()), out.get()) == 1;
    }
    // The first arrangement, or, when refused, the fallback.
    bool acceptsEither(Speakers input, Speakers output, Speakers fallback)
    {
        return accepts(input, output) || accepts(input, fallback);
    }
    // Both sides the same: the first arrangement, else the fallback.
    bool acceptsEitherOnBoth(Speakers speakers, Speakers fallback)
    {
        return accepts(speakers, speakers) || accepts(fallback, fallback);
    }

    AEffect* effect;
};

std::vector<std::pair<int32_t, int32_t>> probeConfigurations(ProbedPlugin& plugin)
{
    const Speakers mono{kSpeakerArrMono, 1};
    const Speakers stereo{kSpeakerArrStereo, 2};
    const Speakers surround51{kSpeakerArr51, 6};
    const Speakers stereo6{kSpeakerArrStereo, 6};
    const Speakers surround71{kSpeakerArr71Music, 8};
    const Speakers stereo8{kSpeakerArrStereo, 8};
    const Speakers none{kSpeakerArrEmpty, 0};
    const int32_t outputs = plugin.effect->numOutputs;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    auto record = [&](bool accepted, int32_t ins, int32_t outs)
    {
        if (accepted)
            pairs.emplace_back(ins, outs);
    };
    if (plugin.effect->numInputs != 0)
    {
        record(plugin.accepts(mono, mono), 1, 1);
        record(plugin.accepts(mono, stereo), 1, 2);
        record(plugin.acceptsEither(mono, surround51, stereo6), 1, 6);
        record(plugin.acceptsEither(mono, surround71, stereo8), 1, 8);
        record(plugin.acceptsEither(stereo, surround51, stereo6), 2, 6);
        record(plugin.acceptsEither(stereo, surround71, stereo8), 2, 8);
        for (int32_t n = 2; n <= outputs; n += 2)
        {
            const bool accepted = n == 6 ? plugin.acceptsEitherOnBoth(surround51, stereo6)
                                         : plugin.accepts({kSpeakerArrStereo, n}, {kSpeakerArrStereo, n});
            record(accepted, n, n);
        }
    }
    else
    {
        record(plugin.accepts(none, mono), 0, 1);
        for (int32_t n = 2; n <= outputs; n += 2)
        {
            const bool accepted = n == 6 ? plugin.acceptsEither(none, surround51, stereo6)
                                         : plugin.accepts(none, {kSpeakerArrStereo, n});
            record(accepted, 0, n);
        }
    }
    if (pairs.size() == 1)
        pairs.clear();
    return pairs;
}

std::string upperCase(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool skipsConfigurationProbe(const std::string& vendor, int32_t vendorVersion, int32_t uniqueId)
{
    const std::string upper = upperCase(vendor);
    if ((upper == "INA-GRM" && vendorVersion <= 198148) ||
        (upper == "FLUX:: / IRCAM" && vendorVersion < 3000))
    {
        logInfo("skipping new world record of memory issues on effSetSpeakerArrangement!");
        return true;
    }
    if (uniqueId == kIdPlay || uniqueId == kIdVsep)
    {
        logInfo("effSetSpeakerArrangement returns OK but crashes when processing, investigate!");
        return true;
    }
    return false;
}

struct Remembered
{
    std::string name;
    std::string code;
};

// What the "infos" stage learned.
struct Infos
{
    bool isSynth = false;
    std::string productName;
    std::string vendor;
    std::map<int32_t, Remembered> plugins;
    std::vector<std::pair<int32_t, int32_t>> configurations;
};

void readText(ProbedPlugin& plugin, int32_t opcode, char (&buffer)[512])
{
    std::memset(buffer, 0, sizeof buffer);
    plugin.dispatch(opcode, 0, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
}

void queryInfos(ProbedPlugin& plugin, Infos& infos)
{
    AEffect* effect = plugin.effect;
    plugin.dispatch(effOpen);
    infos.isSynth = (effect->flags & effFlagsIsSynth) != 0;
    const bool canReplace = (effect->flags & effFlagsCanReplacing) != 0;
    const char* const queries[4] = {"receiveVstMidiEvent", "sendVstMidiEvent", "sendVstTimeInfo",
                                    "receiveVstTimeInfo"};
    bool answers[4] = {};
    for (int i = 0; i < 4; ++i)
        answers[i] = plugin.dispatch(effCanDo, 0, 0, const_cast<char*>(queries[i])) > 0;

    char effectName[512];
    char productName[512];
    char vendor[512];
    readText(plugin, effGetEffectName, effectName);
    readText(plugin, effGetProductString, productName);
    readText(plugin, effGetVendorString, vendor);
    infos.productName = productName;
    infos.vendor = vendor;

    if (plugin.dispatch(effGetPlugCategory) == kPlugCategoryShell)
    {
        logInfo("is a shell plug-in");
        char name[128];
        std::memset(name, 0, sizeof name);
        for (;;)
        {
            const int32_t id = int32_t(plugin.dispatch(effShellGetNextPlugin, 0, 0, name));
            if (id == 0)
                break;
            name[sizeof name - 1] = 0;
            if (name[0] == 0)
                continue;
            logInfoLine() << "sub-plug: " << name;
            infos.plugins[id] = {name, vstIdCode(id)};
        }
        effect->resvd1 = 0;
        return;
    }

    const int32_t uniqueId = effect->uniqueID;
    const std::string code = vstIdCode(uniqueId);
    const int32_t vstVersion = int32_t(plugin.dispatch(effGetVstVersion));
    const int32_t vendorVersion = int32_t(plugin.dispatch(effGetVendorVersion));
    const bool skipped = skipsConfigurationProbe(infos.vendor, vendorVersion, uniqueId);
    if (skipped || (vstVersion < 2400 && uniqueId != kIdAVr5))
    {
        logInfoLine() << "Not trying effSetSpeakerArrangement VSTVersion: " << vstVersion;
    }
    else
    {
        logInfo("VSTVersion >= 2400, trying to use effSetSpeakerArrangement");
        infos.configurations = probeConfigurations(plugin);
    }

    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", uint32_t(uniqueId));
    logInfoLine() << "," << hex << "," << code << "," << vendor << "," << effectName << "," << productName
                  << "," << effect->numParams << "," << effect->numInputs << "," << effect->numOutputs << ","
                  << int(infos.isSynth) << "," << int(answers[0]) << "," << int(answers[1]) << ","
                  << int(answers[2]) << "," << int(answers[3]) << "," << int(canReplace);
    infos.plugins[uniqueId] = {effectName, code};
    effect->resvd1 = 0;
}

void announce(VSTProbeStageListener* listener, VSTProbeStage stage)
{
    if (listener)
        listener->stageReached(stage);
}

} // namespace

void probeVSTLibrary(const std::string& rootFolder, const std::string& libraryPath,
                     std::vector<VSTCacheEntry>& records, VSTProbeStageListener* listener)
{
    platform::VSTDLLCache& cache = platform::VSTDLLCache::instance();
    setLoadingLibraryPath(libraryPath);
    logRaw(libraryPath);
    announce(listener, VSTProbeStage::Load);
    platform::SharedLibrary* library = nullptr;
    try
    {
        library = cache.load(libraryPath);
    }
    catch (...)
    {
        throw std::runtime_error(libraryPath + " caused an error while loading");
    }
    logRaw(".");
    if (!library)
    {
        logRaw(" HMODULE is 0\n");
        return;
    }

    void* entryAddress = library->symbol("VSTPluginMain");
    // The progress text ends its line before any other line is written.
    if (entryAddress)
        logRaw(" is a VST 2.4 \n");
    else
        logRaw("\n");
    if (!entryAddress)
        entryAddress = library->ownSymbol("main");
    if (!entryAddress)
    {
        logError(" is not a VST plugin! ");
        cache.release(libraryPath);
        return;
    }

    announce(listener, VSTProbeStage::Entry);
    AEffect* effect = reinterpret_cast<VstEntryFunction>(entryAddress)(&TrunelVST::hostCallback);
    logRaw(".\n");
    if (!effect || effect->magic != kEffectMagic)
    {
        if (!effect)
            logError("pEffect is NULL");
        cache.release(libraryPath);
        return;
    }

    announce(listener, VSTProbeStage::Infos);
    ProbedPlugin plugin(effect);
    Infos infos;
    try
    {
        queryInfos(plugin, infos);
    }
    catch (...)
    {
        throw VSTLoadingException("caused an error while trying to access its infos ");
    }

    announce(listener, VSTProbeStage::Close);
    try
    {
        plugin.dispatch(effClose);
        cache.release(libraryPath);
    }
    catch (...)
    {
        throw VSTLoadingException("caused an error while unloading ");
    }

    const std::string fileName = vstLibraryFileName(libraryPath);
    const std::string subFolder = vstSubFolder(rootFolder, libraryPath);
    for (const auto& [id, remembered] : infos.plugins)
    {
        VSTCacheEntry base;
        base.libraryPath = libraryPath;
        base.fileName = fileName;
        base.pluginName = remembered.name.empty() ? infos.productName : remembered.name;
        base.vendor = infos.vendor.empty() ? "Unknown vendor" : infos.vendor;
        base.subFolder = subFolder;
        base.identifier = std::to_string(id);
        base.idCode = remembered.code;
        base.isSynth = infos.isSynth;
        if (infos.configurations.empty())
        {
            records.push_back(base);
            continue;
        }
        base.hasIOConfig = 1;
        base.numIns = -1;
        base.numOuts = -1;
        records.push_back(base);
        for (const auto& [ins, outs] : infos.configurations)
        {
            VSTCacheEntry variant = base;
            variant.identifier = base.identifier + "_" + std::to_string(ins) + "_" + std::to_string(outs);
            variant.numIns = ins;
            variant.numOuts = outs;
            records.push_back(variant);
        }
    }
}

std::string vstLibraryFileName(const std::string& libraryPath)
{
    const size_t slash = libraryPath.rfind('/');
    std::string name = slash == std::string::npos ? libraryPath : libraryPath.substr(slash + 1);
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        name.resize(name.size() - 3);
    return name;
}

std::string vstRootFolder(const std::string& pluginFolders, const std::string& libraryPath)
{
    if (pluginFolders.find('|') == std::string::npos)
        return pluginFolders;
    std::string root;
    size_t start = 0;
    while (start <= pluginFolders.size())
    {
        size_t end = pluginFolders.find('|', start);
        if (end == std::string::npos)
            end = pluginFolders.size();
        std::string folder = pluginFolders.substr(start, end - start);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && libraryPath.size() > folder.size() &&
            libraryPath.compare(0, folder.size(), folder) == 0 &&
            (libraryPath[folder.size()] == '/' || folder == "/"))
            root = folder;
        start = end + 1;
    }
    return root;
}

std::string vstSubFolder(const std::string& rootFolder, const std::string& libraryPath)
{
    std::string root = rootFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || libraryPath.size() <= root.size() || libraryPath.compare(0, root.size(), root) != 0)
        return std::string();
    const size_t skip = root.size() + (root == "/" ? 0 : 1);
    const std::string rest = libraryPath.substr(std::min(skip, libraryPath.size()));
    const size_t last = rest.rfind('/');
    return last == std::string::npos ? std::string() : rest.substr(0, last);
}

std::string vstIdCode(int32_t uniqueId)
{
    const uint32_t id = uint32_t(uniqueId);
    std::string code(4, '_');
    for (int i = 0; i < 4; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(id >> (24 - 8 * i));
        if (byte >= 0x20 && byte <= 0x7E)
            code[size_t(i)] = char(byte);
    }
    return code;
}

} // namespace zentor
