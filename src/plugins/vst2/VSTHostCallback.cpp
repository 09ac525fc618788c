// The host callback: the host's identity, capabilities and engine settings,
// and the requests that concern the module owning the plug-in. The module
// is the record's resvd1 from the moment the entry point returned until the
// module is destroyed; before that (and while the factory probes a
// library) the callback answers for nobody. Any thread; no lock is taken
// and, on the processing thread, nothing is allocated or written to the log
// directly.

#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/RealtimeSection.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTFileSelector.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zentor
{
namespace
{

// Relaxed order is enough for this id and for the trace flag: each stands alone and guards no
// other data.
std::atomic<int32_t> currentShellId{0};
std::atomic<bool> traceOn{false};
std::mutex loadingPathLock;
std::string loadingLibraryPath;
// The path as audioMasterGetDirectory hands it out while nothing is attached.
char loadingPathText[4096];

// Matched as a whole, "=true" included. It is kept out of the table because a yes must also switch
// the feature on.
constexpr char kDynamicPinsQuery[] = "AudioMulch.dynamicAudioMasterPinConnected=true";

struct CapabilityAnswer
{
    const char* text;
    intptr_t answer;
};

// A row with answer 0 gives the same result as a missing row; it records that the capability is
// known and declined.
constexpr CapabilityAnswer kCapabilities[] = {{"sendVstEvents", 1},
                                              {"sendVstMidiEvent", 1},
                                              {"sendVstMidiEventWithPorts", 1},
                                              {"sendVstTimeInfo", 1},
                                              {"receiveVstEvents", 1},
                                              {"receiveVstMidiEvent", 1},
                                              {"receiveVstMidiEventWithPorts", 1},
                                              {"receiveVstTimeInfo", 1},
                                              {"reportConnectionChanges", 1},
                                              {"acceptIOChanges", 1},
                                              {"sizeWindow", 1},
                                              {"asyncProcessing", 0},
                                              {"offline", 0},
                                              {"supplyIdle", 1},
                                              {"supportShell", 0},
                                              {"openFileSelector", 1},
                                              {"closeFileSelector", 1},
                                              {"startStopProcess", 0},
                                              {"shellCategory", 1}};

intptr_t tableAnswer(const char* text)
{
    // The match is exact and case-sensitive, so "sendVstEvents" gives 1 while "offline" and a text
    // not listed both give 0.
    for (const CapabilityAnswer& row : kCapabilities)
        if (std::strcmp(row.text, text) == 0)
            return row.answer;
    return 0;
}

void writeLine(char kind, std::string_view text)
{
    // Inside a realtime section the line is posted with its kind; outside it the kind picks the
    // log function, with 'E' for errors and all else as information.
    if (isInsideRealtimeSection())
        postLogLine(kind, {text});
    else if (kind == 'E')
        logError(text);
    else
        logInfo(text);
}

void traceCall(const TrunelVST* module, int32_t opcode, int32_t index, intptr_t value, void* pointer,
               float opt)
{
    // The line is built in a fixed stack buffer, and text beyond 511 characters is cut.
    char line[512];
    int used = 0;
    if (module)
        used = std::snprintf(line, sizeof line, "*%s*", module->getTypeName().c_str());
    else
        used = std::snprintf(line, sizeof line, "HOSTNOTREADY");
    // snprintf returns the length it wanted, not the length it wrote. A name that asks for 602
    // characters leaves 511 in the buffer, and used must drop to that or the next write would
    // start beyond the array.
    if (used < 0 || size_t(used) >= sizeof line)
        used = int(std::strlen(line));
    int more = std::snprintf(line + used, sizeof line - size_t(used),
                             " opcode:%" PRId32 " *%s*  index:%" PRId32 " value:%" PRIdPTR " opt:%g", opcode,
                             hostOpcodeName(opcode), index, value, double(opt));
    // The same correction for the second part: with 20 used and 600 wanted, used becomes 511,
    // which leaves room for just the terminator.
    if (more > 0)
        used = std::min(int(sizeof line) - 1, used + more);
    // The pointer is read as text for this opcode alone; for others it may be a record, a buffer
    // or null.
    if (opcode == audioMasterCanDo && pointer)
        std::snprintf(line + used, sizeof line - size_t(used), " *%s*", static_cast<const char*>(pointer));
    writeLine('I', line);
}

// The lines of the plug-ins that call before their module is attached.
LineRate unattachedLines;

void reportUnknownOpcode(LineRate& rate, int32_t opcode)
{
    // Filled in by admit() with the number of lines suppressed before, so the log still shows how
    // often the opcode came.
    uint64_t heldBack = 0;
    if (!rate.admit(heldBack))
        return;
    // The longest text, with an 11-character opcode and a 20-digit count, is 69 characters.
    char line[96];
    if (heldBack > 0)
        std::snprintf(line, sizeof line, "VST Opcode unknown:%" PRId32 " (%" PRIu64 " more not logged)",
                      opcode, heldBack);
    else
        std::snprintf(line, sizeof line, "VST Opcode unknown:%" PRId32, opcode);
    writeLine('E', line);
}

void copyText(void* pointer, const char* text, size_t room)
{
    if (!pointer)
        return;
    char* out = static_cast<char*>(pointer);
    // Writes all of room, not just the text, so the receiving buffer must be at least that large.
    // room must be 1 or more, since one byte is kept for the terminator.
    std::memset(out, 0, room);
    std::memcpy(out, text, std::min(std::strlen(text), room - 1));
}

} // namespace

int32_t getCurrentShellId()
{
    return currentShellId.load(std::memory_order_relaxed);
}

void setCurrentShellId(int32_t id)
{
    currentShellId.store(id, std::memory_order_relaxed);
}

std::string getLoadingLibraryPath()
{
    std::lock_guard<std::mutex> hold(loadingPathLock);
    return loadingLibraryPath;
}

void setLoadingLibraryPath(const std::string& path)
{
    // Loading is what marks the calling thread as the GUI thread, which later decides whether a
    // plug-in without a module may open a dialog.
    noteVstGuiThread();
    std::lock_guard<std::mutex> hold(loadingPathLock);
    loadingLibraryPath = path;
    std::memset(loadingPathText, 0, sizeof loadingPathText);
    // Copies at most 4095 characters into the cleared buffer, so the text stays terminated. A
    // longer path is cut here, while the string above keeps it whole.
    std::strncpy(loadingPathText, path.c_str(), sizeof loadingPathText - 1);
}

void clearLoadingLibrary()
{
    // Goes through the setter, so the text copy is emptied too and the calling thread is noted
    // again.
    setLoadingLibraryPath(std::string());
    setCurrentShellId(0);
}

bool isVSTTraceOn()
{
    return traceOn.load(std::memory_order_relaxed);
}

void setVSTTrace(bool on)
{
    traceOn.store(on, std::memory_order_relaxed);
}

void readVSTTraceSetting()
{
    int32_t value = 0;
    Prefs::readInt("VST.debug", &value);
    // Only the value 1 turns the trace on; 0, 2 or any other number turns it off.
    setVSTTrace(value == 1);
}

intptr_t TrunelVST::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                 void* pointer, float opt)
{
    // A null effect and a record whose resvd1 is still zero are treated alike: both are answered
    // without a module.
    TrunelVST* module = effect ? reinterpret_cast<TrunelVST*>(effect->resvd1) : nullptr;
    // Traced before the range check, so opcodes refused below show up in the trace as well.
    if (isVSTTraceOn())
        traceCall(module, opcode, index, value, pointer, opt);
    // Opcodes 0 to 49 go on to the switches, where one without a case quietly gives 0. Others,
    // such as -1 or 50, are reported at a limited rate, counted per module so that one noisy
    // plug-in does not use up another's lines.
    if (opcode < 0 || opcode > 49)
    {
        reportUnknownOpcode(module ? module->unknownOpcodeLines : unattachedLines, opcode);
        return 0;
    }
    return module ? module->answer(opcode, index, value, pointer, opt)
                  : answerUnattached(opcode, index, value, pointer, opt);
}

// Serves two callers: plug-ins without a module, and answer() for each opcode it has no case for.
// A change to the vendor, product, version or language answer here therefore reaches attached
// plug-ins too.
intptr_t TrunelVST::answerUnattached(int32_t opcode, int32_t, intptr_t, void* pointer, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVSTHostVersion;
    case audioMasterCurrentId:
        return getCurrentShellId();
    case audioMasterIdle:
        return 1;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency:
        return 256;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
    case audioMasterGetAutomationState:
        return 1;
    case audioMasterGetVendorString:
        copyText(pointer, kVSTHostVendor, 32);
        return 1;
    case audioMasterGetProductString:
        copyText(pointer, kVSTHostProduct, sizeof kVSTHostProduct);
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterCanDo:
        if (!pointer)
            return 0;
        // Tested before the table because there is no module yet whose pins could be made dynamic;
        // the request is logged and declined.
        if (std::strcmp(static_cast<const char*>(pointer), kDynamicPinsQuery) == 0)
        {
            writeLine(
                'E',
                "ERROR AudioMulch.dynamicAudioMasterPinConnected=true asked when plugin is NOT yet init");
            return 0;
        }
        return tableAnswer(static_cast<const char*>(pointer));
    case audioMasterGetLanguage:
        return 1;
    case audioMasterGetDirectory:
        // The plug-in receives the address of a static buffer. It stays valid, but its content
        // changes with the next library loaded or cleared.
        return reinterpret_cast<intptr_t>(loadingPathText);
    case audioMasterOpenFileSelector:
        // With no module to ask, the thread noted while loading stands in for the module's own
        // isGuiThread().
        return openVstFileSelector(static_cast<VstFileSelect*>(pointer), isVstGuiThread());
    case audioMasterCloseFileSelector:
        return closeVstFileSelector(static_cast<VstFileSelect*>(pointer), isVstGuiThread());
    default:
        return 0;
    }
}

intptr_t TrunelVST::answer(int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
        automateParameter(index, opt);
        return 0;
    case audioMasterCurrentId:
        return getCurrentIdAnswer();
    case audioMasterIdle:
        // The module may have no instance; the idle request is still answered with 1.
        if (instance)
            instance->fireGuiIdle();
        return 1;
    case audioMasterPinConnected:
        return isPinConnected(index, value);
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(getTimeInfo());
    case audioMasterProcessEvents:
        return receiveEvents(static_cast<VstEvents*>(pointer));
    case audioMasterIOChanged:
        return ioChanged();
    case audioMasterSizeWindow:
        return resizeEditor(index, int32_t(value));
    case audioMasterGetSampleRate:
        // Without engine settings the answer is the same 44100 that an unattached plug-in gets,
        // and likewise 256 for the block size and latencies below.
        return getDSPInfo() ? intptr_t(getDSPInfo()->sampleRate) : 44100;
    case audioMasterGetBlockSize:
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency:
        return getDSPInfo() ? intptr_t(getDSPInfo()->blockSize) : 256;
    case audioMasterGetCurrentProcessLevel:
        return getDSPInfo() && getDSPInfo()->offline.load(std::memory_order_relaxed)
                   ? kVstProcessLevelOffline
                   : kVstProcessLevelRealtime;
    case audioMasterVendorSpecific:
        // All three conditions must hold. The constant is cast because index is signed and carries
        // the same bits as -559038737.
        if (index == int32_t(0xdeadbeefu) && value == 0 && pointer)
        {
            adjustParameterList(pointer);
            return 1;
        }
        return 0;
    case audioMasterCanDo:
        return pointer ? answerCanDo(static_cast<const char*>(pointer)) : 0;
    case audioMasterGetDirectory:
        // Points into the module's own string, so it is good only while the module lives and
        // libraryPath is unchanged.
        return reinterpret_cast<intptr_t>(libraryPath.c_str());
    case audioMasterUpdateDisplay:
        updateDisplay();
        return 1;
    case audioMasterOpenFileSelector:
        return openFileSelector(pointer);
    case audioMasterCloseFileSelector:
        return closeVstFileSelector(static_cast<VstFileSelect*>(pointer), isGuiThread());
    default:
        // The opcodes that need nothing from the module end here, with all arguments passed on.
        return answerUnattached(opcode, index, value, pointer, opt);
    }
}

intptr_t TrunelVST::answerCanDo(const char* text)
{
    if (std::strcmp(text, kDynamicPinsQuery) == 0)
    {
        // The question has a side effect: asking it turns dynamic pins on for this module before
        // the yes is returned.
        enableDynamicPins();
        return 1;
    }
    return tableAnswer(text);
}

} // namespace zentor
