// The plug-in libraries of the host module tests: one source, built into a
// library per behaviour (TEST_PLUGIN_KIND, tests.cmake). Each keeps a
// journal of what the host did and answered, read by the tests through
// the exports below after they opened the loaded library again
// (dlopen with RTLD_NOLOAD).

#include "plugins/vst2/Vst2Abi.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#define KIND_GAIN 1
#define KIND_RECORDER 2
#define KIND_FAULT_NULL_WRITE 3
#define KIND_FAULT_THROW 4
#define KIND_FAULT_DIVIDE 5
#define KIND_NO_ENTRY 6
#define KIND_BOTH_ENTRIES 7
#define KIND_NULL_RECORD 8
#define KIND_WRONG_MAGIC 9
#define KIND_MANY_PARAMETERS 10
#define KIND_SPEAKERS 11
#define KIND_MAIN_ONLY 12

#ifndef TEST_PLUGIN_KIND
#error "TEST_PLUGIN_KIND names the behaviour"
#endif

using namespace zentor;

namespace
{

std::mutex journalLock;
std::string journal;
VstHostCallback host = nullptr;
AEffect effect;
float gain = 0.5f;

// What the tests configure before the module loads the library.
int32_t speakerPolicy = 0; // 0 accept all, 1 refuse 5.1, 2 refuse all
int32_t configuredInputs = 2;
int32_t configuredOutputs = 2;
int32_t configuredDelay = 0;
int32_t configuredFlags = effFlagsCanReplacing;
bool canDoAnswers[8] = {};
const char* const canDoNames[8] = {
    "sendVstEvents",    "sendVstMidiEvent",    "sendVstMidiEventWithPorts",    "sendVstTimeInfo",
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEventWithPorts", "receiveVstTimeInfo"};

void note(const std::string& line)
{
#if TEST_PLUGIN_KIND == KIND_FAULT_NULL_WRITE || TEST_PLUGIN_KIND == KIND_FAULT_THROW ||                     \
    TEST_PLUGIN_KIND == KIND_FAULT_DIVIDE
    // The faulting plug-ins run on real-time threads in the tests: no journal.
    (void)line;
    return;
#endif
    std::lock_guard<std::mutex> hold(journalLock);
    journal += line;
    journal += '\n';
}

// Not std::to_string: its digit table is a unique symbol, which would keep
// the library from ever being unloaded.
std::string number(intptr_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

intptr_t ask(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* pointer = nullptr, float opt = 0.0f)
{
    return host(&effect, opcode, index, value, pointer, opt);
}

// The host's answers to its queries, each line "<phase> <what> <answer>".
[[maybe_unused]] void askHost(const char* phase)
{
    const std::string prefix = std::string(phase) + " ";
    const struct
    {
        const char* name;
        int32_t opcode;
    } numbers[] = {{"version", audioMasterVersion},
                   {"currentId", audioMasterCurrentId},
                   {"idle", audioMasterIdle},
                   {"sampleRate", audioMasterGetSampleRate},
                   {"blockSize", audioMasterGetBlockSize},
                   {"inputLatency", audioMasterGetInputLatency},
                   {"outputLatency", audioMasterGetOutputLatency},
                   {"processLevel", audioMasterGetCurrentProcessLevel},
                   {"automationState", audioMasterGetAutomationState},
                   {"vendorVersion", audioMasterGetVendorVersion},
                   {"language", audioMasterGetLanguage},
                   {"wantMidi", audioMasterWantMidi},
                   {"setTime", audioMasterSetTime},
                   {"tempoAt", audioMasterTempoAt},
                   {"needIdle", audioMasterNeedIdle},
                   {"opcode47", 47},
                   {"opcode48", 48},
                   {"opcode49", 49},
                   {"opcode50", 50},
                   {"opcode51", 51},
                   {"opcode52", 52},
                   {"pinConnected", audioMasterPinConnected},
                   {"ioChanged", audioMasterIOChanged},
                   {"updateDisplay", audioMasterUpdateDisplay},
                   {"beginEdit", audioMasterBeginEdit},
                   {"endEdit", audioMasterEndEdit},
                   {"offlineStart", audioMasterOfflineStart},
                   {"offlineGetCurrentMetaPass", audioMasterOfflineGetCurrentMetaPass},
                   {"speakerArrangement", audioMasterGetSpeakerArrangement}};
    for (const auto& query : numbers)
        note(prefix + query.name + " " + number(ask(query.opcode)));

    char text[64] = {};
    std::memset(text, 'x', sizeof text);
    const intptr_t vendorAnswer = ask(audioMasterGetVendorString, 0, 0, text);
    note(prefix + "vendor " + number(vendorAnswer) + " " + std::string(text, strnlen(text, sizeof text)));
    std::memset(text, 'x', sizeof text);
    const intptr_t productAnswer = ask(audioMasterGetProductString, 0, 0, text);
    note(prefix + "product " + number(productAnswer) + " " + std::string(text, strnlen(text, sizeof text)));
    const char* directory = reinterpret_cast<const char*>(ask(audioMasterGetDirectory));
    note(prefix + "directory " + (directory ? directory : "(null)"));

    const char* capabilities[] = {"sendVstEvents",
                                  "sendVstMidiEvent",
                                  "sendVstMidiEventWithPorts",
                                  "sendVstTimeInfo",
                                  "receiveVstEvents",
                                  "receiveVstMidiEvent",
                                  "receiveVstMidiEventWithPorts",
                                  "receiveVstTimeInfo",
                                  "reportConnectionChanges",
                                  "acceptIOChanges",
                                  "sizeWindow",
                                  "asyncProcessing",
                                  "offline",
                                  "supplyIdle",
                                  "supportShell",
                                  "openFileSelector",
                                  "closeFileSelector",
                                  "startStopProcess",
                                  "shellCategory",
                                  "AudioMulch.dynamicAudioMasterPinConnected=true",
                                  "somethingElse"};
    for (const char* capability : capabilities)
    {
        char query[80];
        std::snprintf(query, sizeof query, "%s", capability);
        note(prefix + "canDo " + capability + " " + number(ask(audioMasterCanDo, 0, 0, query)));
    }
    int32_t list = 0;
    note(prefix + "vendorSpecific1 " +
         number(ask(audioMasterVendorSpecific, int32_t(0xdeadbeefu), 1, &list)));
    note(prefix + "vendorSpecific0 " +
         number(ask(audioMasterVendorSpecific, int32_t(0xdeadbeefu), 0, &list)));
    note(prefix + "getTime " + (ask(audioMasterGetTime) ? "record" : "none"));
    note(prefix + "closeFileSelector " + number(ask(audioMasterCloseFileSelector, 0, 0, &list)));
}

#if TEST_PLUGIN_KIND == KIND_FAULT_NULL_WRITE || TEST_PLUGIN_KIND == KIND_FAULT_DIVIDE
volatile int* volatile nowhere = nullptr;
volatile int zero = 0;
volatile int numerator = 1;
#endif

// Uninstrumented: the checkers would report the faults themselves.
__attribute__((no_sanitize("undefined"), no_sanitize_thread, noinline)) void fail()
{
#if TEST_PLUGIN_KIND == KIND_FAULT_NULL_WRITE
    *nowhere = 1;
#elif TEST_PLUGIN_KIND == KIND_FAULT_THROW
    throw std::runtime_error("effOpen refuses");
#elif TEST_PLUGIN_KIND == KIND_FAULT_DIVIDE
    zero = numerator / zero;
#endif
}

intptr_t answerSpeakers(intptr_t value, void* pointer)
{
    const VstSpeakerArrangement* input = reinterpret_cast<const VstSpeakerArrangement*>(value);
    const VstSpeakerArrangement* output = static_cast<const VstSpeakerArrangement*>(pointer);
    // Reads every speaker record the counts promise, so that a block too
    // short for them is caught.
    int32_t zeroed = 1;
    for (const VstSpeakerArrangement* arrangement : {input, output})
        for (int32_t i = 0; i < arrangement->numChannels; ++i)
            zeroed &= arrangement->speakers[i].type == 0 && arrangement->speakers[i].name[0] == 0;
    note("speakers " + number(input->type) + " " + number(input->numChannels) + " " + number(output->type) +
         " " + number(output->numChannels) + " zeroed " + number(zeroed));
    if (speakerPolicy == 2)
        return 0;
    if (speakerPolicy == 1 && (input->type == kSpeakerArr51 || output->type == kSpeakerArr51))
        return 0;
    return 1;
}

intptr_t dispatcher(AEffect* self, int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt)
{
    (void)self;
#if TEST_PLUGIN_KIND != KIND_FAULT_NULL_WRITE && TEST_PLUGIN_KIND != KIND_FAULT_THROW &&                     \
    TEST_PLUGIN_KIND != KIND_FAULT_DIVIDE
    char line[160];
    std::snprintf(line, sizeof line, "dispatch %s %d %lld %g resvd1 %s", effectOpcodeName(opcode), index,
                  static_cast<long long>(value), double(opt), self->resvd1 ? "set" : "null");
    note(line);
#endif
    switch (opcode)
    {
    case effOpen:
        fail();
#if TEST_PLUGIN_KIND == KIND_RECORDER
        askHost("open");
#endif
        return 0;
    case effGetVendorVersion:
        return 1234;
    case effGetVstVersion:
        return 2400;
    case effGetTailSize:
        return 0;
    case effCanDo:
        for (int i = 0; i < 8; ++i)
            if (pointer && std::strcmp(static_cast<const char*>(pointer), canDoNames[i]) == 0)
                return canDoAnswers[i] ? 1 : -1;
        return 0;
    case effSetSpeakerArrangement:
        return answerSpeakers(value, pointer);
    case effVendorSpecific:
        // The tests ask the plug-in to call the host: index 1 automates
        // parameter value to opt, index 2 asks for a view of value by opt.
        if (index == 1)
            return ask(audioMasterAutomate, int32_t(value), 0, nullptr, opt);
        if (index == 2)
            return ask(audioMasterSizeWindow, int32_t(value), intptr_t(opt));
        return 0;
    case effEditKeyDown:
    case effEditKeyUp:
        return 1;
    default:
        return 0;
    }
}

void setParameter(AEffect*, int32_t, float value)
{
    fail();
    gain = value;
}

float getParameter(AEffect*, int32_t)
{
    fail();
    return gain;
}

void processReplacing(AEffect* self, float** inputs, float** outputs, int32_t frames)
{
    for (int32_t channel = 0; channel < self->numOutputs; ++channel)
        for (int32_t i = 0; i < frames; ++i)
            outputs[channel][i] = inputs[channel % (self->numInputs ? self->numInputs : 1)][i] * gain;
}

[[maybe_unused]] AEffect* makeEffect(VstHostCallback callback, int32_t uniqueID)
{
    host = callback;
    std::memset(&effect, 0, sizeof effect);
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.processReplacing = processReplacing;
    effect.numPrograms = 1;
    effect.numParams = 1;
    effect.numInputs = configuredInputs;
    effect.numOutputs = configuredOutputs;
    effect.initialDelay = configuredDelay;
    effect.flags = configuredFlags;
    effect.uniqueID = uniqueID;
    effect.version = 1;
#if TEST_PLUGIN_KIND == KIND_WRONG_MAGIC
    effect.magic = ('V' << 24) | ('s' << 16) | ('t' << 8) | 'X';
#endif
#if TEST_PLUGIN_KIND == KIND_MANY_PARAMETERS
    effect.numParams = 32767;
#endif
#if TEST_PLUGIN_KIND == KIND_RECORDER
    askHost("entry");
#endif
    note("entry " + number(uniqueID));
#if TEST_PLUGIN_KIND == KIND_NULL_RECORD
    return nullptr;
#else
    return &effect;
#endif
}

} // namespace

extern "C"
{

    __attribute__((visibility("default"))) const char* trunelTestJournal()
    {
        static std::string copy;
        std::lock_guard<std::mutex> hold(journalLock);
        copy = journal;
        return copy.c_str();
    }

    __attribute__((visibility("default"))) void trunelTestClearJournal()
    {
        std::lock_guard<std::mutex> hold(journalLock);
        journal.clear();
    }

    // Settings read by the next entry call: "inputs", "outputs", "delay",
    // "flags", "speakers" (the policy), "canDo<n>" (answer of query n).
    __attribute__((visibility("default"))) void trunelTestConfigure(const char* key, int32_t value)
    {
        const std::string name(key);
        if (name == "inputs")
            configuredInputs = value;
        else if (name == "outputs")
            configuredOutputs = value;
        else if (name == "delay")
            configuredDelay = value;
        else if (name == "flags")
            configuredFlags = value;
        else if (name == "speakers")
            speakerPolicy = value;
        else if (name.rfind("canDo", 0) == 0)
            canDoAnswers[std::stoi(name.substr(5)) & 7] = value != 0;
    }

#if TEST_PLUGIN_KIND != KIND_NO_ENTRY && TEST_PLUGIN_KIND != KIND_MAIN_ONLY
    __attribute__((visibility("default"))) AEffect* VSTPluginMain(VstHostCallback callback)
    {
        return makeEffect(callback, 0x54737441);
    }
#endif

#if TEST_PLUGIN_KIND == KIND_BOTH_ENTRIES || TEST_PLUGIN_KIND == KIND_MAIN_ONLY
    // Exported as "main", which a C++ function of that name cannot be.
    __attribute__((visibility("default"))) AEffect* oldEntry(VstHostCallback callback) __asm__("main");
    AEffect* oldEntry(VstHostCallback callback)
    {
        return makeEffect(callback, 0x54737442);
    }
#endif
}
