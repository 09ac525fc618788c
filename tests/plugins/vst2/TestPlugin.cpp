// The plug-in libraries of the host module tests: one source, built into a
// library per behaviour (TEST_PLUGIN_KIND, tests.cmake). Each keeps a
// journal of what the host did and answered, read by the tests through
// the exports below after they opened the loaded library again
// (dlopen with RTLD_NOLOAD).

#include "plugins/vst2/Vst2Abi.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

// The #if tests compare these values, so they must stay distinct: two equal ones would merge two
// behaviours in one library.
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
#define KIND_MIDI_ECHO 13
#define KIND_MIDI_SINK 14
#define KIND_AUTOMATION 15
#define KIND_PROGRAMS 16
#define KIND_ODD_NAMES 17
#define KIND_TIME_JOURNAL 18
#define KIND_PROCESS_THROW 19
#define KIND_PROCESS_NULL_WRITE 20
#define KIND_PARAMETER_LIST 21
#define KIND_BIQUAD 22
#define KIND_CHUNK 23
#define KIND_IO_CHANGE 24
#define KIND_CONSTRUCTOR_FAULT 25
#define KIND_EDITOR 26
#define KIND_PROCESS_ABORT 27
#define KIND_PROCESS_NOT_A_NUMBER 28
#define KIND_PROCESS_HANG 29
#define KIND_THREAD_FAULT 30

#ifndef TEST_PLUGIN_KIND
#error "TEST_PLUGIN_KIND names the behaviour"
#endif

#if TEST_PLUGIN_KIND == KIND_EDITOR
#include <X11/Xlib.h>
#endif

using namespace zentor;

namespace
{

// Guards journal alone: note, trunelTestJournal and trunelTestClearJournal take it. The counters
// below are separate atomics, so the processing thread never waits here.
std::mutex journalLock;
std::string journal;
// Set first thing by makeEffect, before anything can go through ask. There is one per library,
// shared by the biquad's instances.
VstHostCallback host = nullptr;
// The record that makeEffect clears and refills at each entry call. The biquad uses it as a
// template and hands out a copy.
AEffect effect;
float gain = 0.5f;

// What the tests configure before the module loads the library.
int32_t speakerPolicy = 0; // 0 accept all, 1 refuse 5.1, 2 refuse all
// These four are copied into the record by makeEffect; a change after the entry call shows up at
// the next one.
int32_t configuredInputs = 2;
int32_t configuredOutputs = 2;
int32_t configuredDelay = 0;
int32_t configuredFlags = effFlagsCanReplacing;
// Runs parallel to canDoNames: effCanDo finds the name's position there and answers from the same
// position here.
bool canDoAnswers[8] = {};
const char* const canDoNames[8] = {
    "sendVstEvents",    "sendVstMidiEvent",    "sendVstMidiEventWithPorts",    "sendVstTimeInfo",
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEventWithPorts", "receiveVstTimeInfo"};

// What the processing side saw, kept in fixed storage: the processing
// thread must not allocate.
constexpr int32_t kEventRoom = 4096;
// Requests past this many are still counted in timeRequests, but their records are not stored.
constexpr int32_t kTimeRoom = 256;
// Atomic because a test may read these through trunelTestValue while a processing thread is still
// counting.
std::atomic<int64_t> processCalls{0};
std::atomic<int64_t> processEventsCalls{0};
std::atomic<int64_t> lastEventCount{0};
// Stays -1 until an echo block was sent, so a host answer of 0 can be told from no call at all.
std::atomic<int64_t> sendAnswer{-1};
std::atomic<int64_t> timeRequests{0};
std::atomic<int64_t> timeAnswersNull{0};
// The time journal asks from this processing call on (0: the first).
int32_t askTimeFrom = 0;
// Each effProcessEvents writes from index 0 again, so slots at or above lastEventCount may still
// hold events of an earlier, longer call.
VstMidiEvent received[kEventRoom];
VstTimeInfo times[kTimeRoom];
// Echo settings: the deltaFrames and port byte every echoed event takes
// (-1000: as received).
int32_t echoDelta = -1000;
int32_t echoPort = -1000;
// Raw storage for the header and up to kEventRoom pointers. The pointers lead into echoEvents, so
// neither array needs the heap on the processing thread.
[[maybe_unused]] unsigned char echoBlock[vstEventsSize(kEventRoom)];
[[maybe_unused]] VstMidiEvent echoEvents[kEventRoom];
// Filled by receiveEvents, sent and set back to 0 by processReplacing, so one received block is
// echoed in one processing call.
int32_t echoCount = 0;
// Each received event is echoed this many times.
int32_t echoRepeat = 1;
// Negative means that processReplacing automates nothing; KIND_AUTOMATION sets it to 5 in
// setKindDefaults.
int32_t automateIndex = -1;
[[maybe_unused]] float automateValue = 0.5f;
// Set: the biquad has one parameter and automates it once a block.
[[maybe_unused]] bool biquadAutomates = false;
// Programs and parameter answers.
int32_t programCount = 8;
// Reaches the record in the programs, chunk and editor kinds; the others have their count fixed in
// makeEffect.
[[maybe_unused]] int32_t parameterCount = 1;
int32_t currentProgram = 0;
bool refuseIndexedNames = false;
int32_t canBeAutomatedAnswer = 1;
int32_t vstVersionAnswer = 2400;
// Index 0 is stored here as well, but getParameter answers it from gain.
float parameterValues[64] = {};
std::atomic<int64_t> setCalls[64] = {};
// The I/O change: parameter 0 above 0.5 asks for latency 256 (ioMode 1),
// 4 outputs (ioMode 2) or 3 inputs (ioMode 3), below for 0 or 2; the next
// block (or vendor request 8) makes the change and tells the host.
int32_t ioMode = 1;
// -1: no change is waiting; 0: go to the small value; 1: go to the large one. changeIO puts it
// back to -1.
int32_t ioTarget = -1;
std::atomic<int64_t> ioAnswer{-1};
// Makes the change while the host reads the program names at load.
bool ioBeforeReady = false;
// Declared ahead because dispatcher calls it, while its body needs ask and stands further down.
[[maybe_unused]] void changeIO();
// The chunk: what effGetChunk hands out (chunkSize bytes of a pattern for
// the bank, programChunkSize bytes of another for the program) and what
// effSetChunk received.
int32_t chunkSize = 1000;
// Both sizes are also what effSetChunk expects back by default: 1000 bytes for the bank and 100
// for a program. The data comes from the fixed 4096-byte buffers.
int32_t programChunkSize = 100;
[[maybe_unused]] unsigned char programChunkData[4096];
int64_t setProgramChunkCalls = 0;
bool setProgramChunkMatches = false;
bool chunkFault = false;
[[maybe_unused]] unsigned char chunkData[4096];
int64_t setChunkCalls = 0;
int64_t setChunkSize = -1;
bool setChunkMatches = false;
const char* const defaultProgramNames[8] = {"Init", "Bright", "Dark",   "",
                                            "Lost", "Lost 2", "Lost 3", "Lost 4"};
// 31 characters and a terminator; effSetProgramName cuts longer names to that.
char programNames[8][32];
// The biquad's coefficients (a low-pass); each instance keeps its own
// record and state, so that many modules of it run side by side.
struct BiquadInstance
{
    // The host holds the address of this member, and its object field points back to the instance,
    // which is how dispatcher and processReplacing find the rest.
    AEffect effect;
    // Indexed by channel, then by the two delay values z1 and z2 that carry over from block to
    // block.
    double state[2][2];
};
// The leading denominator coefficient is an implied 1. The three b values add up to 0.0803334623,
// and so do 1 and the two a values, so a constant input settles at its own level.
const double biquadB[3] = {0.0200833656, 0.0401667311, 0.0200833656};
const double biquadA[2] = {-1.5610153913, 0.6413488536};

// Set while processReplacing runs: what the host does then leaves no
// journal line, since the processing thread must not allocate.
// In the static TLS block: a first touch on the processing thread takes no heap.
__attribute__((tls_model("initial-exec"))) thread_local bool inProcessing = false;

// Appends one line under the lock. The string argument is built before the check below can drop
// it, so callers that may run while processing, such as dispatcher and setParameter, test
// inProcessing themselves before they format anything.
void note(const std::string& line)
{
    if (inProcessing)
        return;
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
    // The longest 64-bit value, -9223372036854775808, takes 20 characters and a terminator, so 32
    // never cuts one.
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

// Names the shared record as the caller. The biquad's host knows the instance's own record
// instead, so that kind calls host directly with self when it automates.
intptr_t ask(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* pointer = nullptr, float opt = 0.0f)
{
    return host(&effect, opcode, index, value, pointer, opt);
}

// The host's answers to its queries, each line "<phase> <what> <answer>".
[[maybe_unused]] void askHost(const char* phase)
{
    // The phase is "entry" while the entry call is still running and "open" during effOpen, so
    // that a test can compare the answers to the same query at both moments.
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
    // Index, value, pointer and opt are all zero or null here, so these queries also show how the
    // host takes empty arguments. An answer of 2400 to the first one at entry gives the line
    // "entry version 2400".
    for (const auto& query : numbers)
        note(prefix + query.name + " " + number(ask(query.opcode)));

    char text[64] = {};
    // Filled with x and left without a terminator: a host that writes nothing shows up as 64 x's,
    // and strnlen keeps the read inside the array when no terminator was written.
    std::memset(text, 'x', sizeof text);
    const intptr_t vendorAnswer = ask(audioMasterGetVendorString, 0, 0, text);
    note(prefix + "vendor " + number(vendorAnswer) + " " + std::string(text, strnlen(text, sizeof text)));
    std::memset(text, 'x', sizeof text);
    const intptr_t productAnswer = ask(audioMasterGetProductString, 0, 0, text);
    note(prefix + "product " + number(productAnswer) + " " + std::string(text, strnlen(text, sizeof text)));
    // The answer is itself a pointer to text, carried in the integer return value; null is
    // journalled as "(null)".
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
        // The host takes a non-const pointer, so each name is copied into a writable array. The
        // longest one has 46 characters and fits.
        char query[80];
        std::snprintf(query, sizeof query, "%s", capability);
        note(prefix + "canDo " + capability + " " + number(ask(audioMasterCanDo, 0, 0, query)));
    }
    // A parameter-list request of no parameters (first index, count).
    int32_t list[2] = {0, 0};
    note(prefix + "vendorSpecific1 " + number(ask(audioMasterVendorSpecific, int32_t(0xdeadbeefu), 1, list)));
    note(prefix + "vendorSpecific0 " + number(ask(audioMasterVendorSpecific, int32_t(0xdeadbeefu), 0, list)));
    // Just whether a record came is noted: its address or contents would differ from run to run.
    note(prefix + "getTime " + (ask(audioMasterGetTime) ? "record" : "none"));
    note(prefix + "closeFileSelector " + number(ask(audioMasterCloseFileSelector, 0, 0, list)));
}

#if TEST_PLUGIN_KIND == KIND_FAULT_NULL_WRITE || TEST_PLUGIN_KIND == KIND_FAULT_DIVIDE
// Volatile pointer, volatile operands: the fault has to happen at run time, not be folded away by
// the compiler.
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
    // Leaves through the dispatcher or a parameter callback into the host's code, which has to
    // catch it there.
    throw std::runtime_error("effOpen refuses");
#elif TEST_PLUGIN_KIND == KIND_FAULT_DIVIDE
    zero = numerator / zero;
#endif
}

intptr_t answerSpeakers(intptr_t value, void* pointer)
{
    // The input arrangement's address travels in the integer argument and the output's in the
    // pointer. Both are read without a null test, so the host must pass both.
    const VstSpeakerArrangement* input = reinterpret_cast<const VstSpeakerArrangement*>(value);
    const VstSpeakerArrangement* output = static_cast<const VstSpeakerArrangement*>(pointer);
    // Reads every speaker record the counts promise, so that a block too
    // short for them is caught.
    int32_t zeroed = 1;
    // zeroed starts at 1 and drops to 0 at the first record with a type or a name set. It is
    // journalled but has no say in the answer.
    for (const VstSpeakerArrangement* arrangement : {input, output})
        for (int32_t i = 0; i < arrangement->numChannels; ++i)
            zeroed &= arrangement->speakers[i].type == 0 && arrangement->speakers[i].name[0] == 0;
    // Written before the policy is looked at, so refused proposals are journalled too. Type 1 with
    // 2 channels on both sides and empty records gives "speakers 1 2 1 2 zeroed 1".
    note("speakers " + number(input->type) + " " + number(input->numChannels) + " " + number(output->type) +
         " " + number(output->numChannels) + " zeroed " + number(zeroed));
    // 0 refuses the arrangement and 1 accepts it; policy 1 refuses as soon as either side is 5.1.
    if (speakerPolicy == 2)
        return 0;
    if (speakerPolicy == 1 && (input->type == kSpeakerArr51 || output->type == kSpeakerArr51))
        return 0;
    return 1;
}

#if TEST_PLUGIN_KIND == KIND_CHUNK
volatile unsigned char* volatile nowhereChunk = nullptr;

__attribute__((no_sanitize("undefined"), no_sanitize_thread, noinline)) void failChunk()
{
    *nowhereChunk = 1;
}
#endif

// Copies the host's events into received and, in the echo kind, prepares the events to send back.
// A null block still counts as a call but answers 0 and leaves lastEventCount as it was.
intptr_t receiveEvents(const VstEvents* events)
{
    processEventsCalls.fetch_add(1);
    if (!events)
        return 0;
    // Events above 4096 are dropped, and lastEventCount then reports 4096 and not the number the
    // host sent.
    const int32_t count = events->numEvents < kEventRoom ? events->numEvents : kEventRoom;
    // Goes by the byte offset of the pointer array, since the host's block may hold more pointers
    // than the array in the struct declares.
    VstEvent* const* slots = reinterpret_cast<VstEvent* const*>(
        reinterpret_cast<const unsigned char*>(events) + offsetof(VstEvents, events));
    // Copies the events themselves and not their pointers: the echo goes out in a later processing
    // call and the tests read them later still, when the host may have reused its block.
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&received[i], slots[i], sizeof(VstMidiEvent));
    lastEventCount.store(count);
#if TEST_PLUGIN_KIND == KIND_MIDI_ECHO
    // Starts over at each call, so an echo that was not sent yet is replaced and not added to.
    echoCount = 0;
    // Repeats the whole block and not each event in turn: events A B with echoRepeat 2 become A B
    // A B. The inner test stops filling at kEventRoom.
    for (int32_t copy = 0; copy < echoRepeat; ++copy)
        for (int32_t i = 0; i < count && echoCount < kEventRoom; ++i)
        {
            VstMidiEvent& echo = echoEvents[echoCount++];
            echo = received[i];
            if (echoDelta != -1000)
                echo.deltaFrames = echoDelta;
            if (echoPort != -1000)
                echo.midiData[3] = char(echoPort);
        }
#endif
    return 1;
}

// Writes up to 32 bytes, terminator included, and answers 0 whether or not it wrote, so a host has
// to look at the buffer for the result.
intptr_t parameterName(int32_t index, char* name)
{
    if (!name)
        return 0;
#if TEST_PLUGIN_KIND == KIND_ODD_NAMES
    static const char* const names[] = {"n/a", "", "N/A", "unused", "Unused", "Level", "reserved"};
    std::snprintf(name, 32, "%s", index >= 0 && index < 7 ? names[index] : "");
#elif TEST_PLUGIN_KIND == KIND_EDITOR
    // The third is hidden from generic editors.
    std::snprintf(name, 32, index == 2 ? "reserved" : "Param %d", index);
#else
    std::snprintf(name, 32, "Param %d", index);
#endif
    return 0;
}

bool programName(int32_t index, char* name)
{
    if (!name)
        return false;
    // The configured count may be larger than the eight stored names, hence both upper bounds.
    // With programCount 3, index 3 empties the buffer and returns false, while an empty name
    // inside the range returns true.
    if (index < 0 || index >= programCount || index >= 8)
    {
        name[0] = 0;
        return false;
    }
    std::snprintf(name, 32, "%s", programNames[index]);
    return true;
}

#if TEST_PLUGIN_KIND == KIND_EDITOR
// An Xlib view of one colour in the host's window, its rectangle, a growth
// inside effEditOpen, and a fault (1 a null write, 2 a throw) on one opcode.
int32_t editorWidth = 400;
int32_t editorHeight = 300;
int32_t editorGrowth = 0;
// -1 matches none of the editor opcodes, so no fault is armed until a test sets one.
int32_t editorFaultOpcode = -1;
int32_t editorFaultMode = 0;
// Set: the plug-in declares no editor (a generic window shows it).
bool editorNone = false;
ERect editorRect{};
Display* editorDisplay = nullptr;
Window editorView = 0;
volatile int* volatile editorNowhere = nullptr;

// Each editor case calls this before its own work, so a fault in effEditOpen comes before the
// growth and before any window exists, and one in effEditClose leaves the display open.
__attribute__((no_sanitize("undefined"), noinline)) void editorFault(int32_t opcode)
{
    if (opcode != editorFaultOpcode)
        return;
    if (editorFaultMode == 1)
        *editorNowhere = 1;
    else if (editorFaultMode == 2)
        throw std::runtime_error("editor refuses");
}

// Returns whether the opcode was an editor one and puts the host's answer in answer. On false,
// dispatcher goes on to its common switch.
bool editorCall(int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt, intptr_t& answer)
{
    switch (opcode)
    {
    case effEditGetRect:
        editorFault(opcode);
        if (!pointer)
            return true;
        // A negative configured width stands for an editor that has no rectangle to give: the host
        // gets a null pointer and the answer 0.
        if (editorWidth < 0)
        {
            *static_cast<ERect**>(pointer) = nullptr;
            answer = 0;
            return true;
        }
        editorRect.top = 0;
        editorRect.left = 0;
        // The edges are 16 bits wide, so a configured size has to stay within 32767 to come out
        // unchanged.
        editorRect.bottom = int16_t(editorHeight);
        editorRect.right = int16_t(editorWidth);
        *static_cast<ERect**>(pointer) = &editorRect;
        answer = 1;
        return true;
    case effEditOpen:
    {
        editorFault(opcode);
        // Grows before the window is made, and again at each further open: a width of 400 with
        // growth 100 is reported as 500 after the first open and 600 after the second.
        editorWidth += editorGrowth;
        // A connection of the plug-in's own, kept until effEditClose. Without a display or a
        // parent no window is made, yet the answer is still 1.
        editorDisplay = XOpenDisplay(nullptr);
        const Window parent = Window(reinterpret_cast<uintptr_t>(pointer));
        if (editorDisplay && parent)
        {
            // X refuses a window of zero width or height, so sizes that are not positive fall back
            // to 400 by 300. The rectangle reported to the host keeps the configured numbers.
            const int width = editorWidth > 0 ? editorWidth : 400;
            const int height = editorHeight > 0 ? editorHeight : 300;
            editorView = XCreateSimpleWindow(editorDisplay, parent, 0, 0, unsigned(width), unsigned(height),
                                             0, 0, 0x20c040);
            // A mark in its corner: the view is not of one colour.
            const Window mark = XCreateSimpleWindow(editorDisplay, editorView, 2, 2, 6, 6, 0, 0, 0xffffff);
            XMapWindow(editorDisplay, mark);
            XMapWindow(editorDisplay, editorView);
            // Nothing here runs an event loop on this connection, so without the flush the
            // requests could stay in Xlib's buffer and the view would not appear.
            XFlush(editorDisplay);
        }
        answer = 1;
        return true;
    }
    case effEditIdle:
        editorFault(opcode);
        answer = 0;
        return true;
    case effEditKeyDown:
    case effEditKeyUp:
    {
        editorFault(opcode);
        char line[64];
        std::snprintf(line, sizeof line, "key %s %d %lld %g", opcode == effEditKeyDown ? "down" : "up", index,
                      static_cast<long long>(value), double(opt));
        note(line);
        answer = 1;
        return true;
    }
    case effEditClose:
        editorFault(opcode);
        if (editorDisplay)
        {
            // Destroying the view takes the mark, its child, with it. It has to come before the
            // connection closes; clearing both handles afterwards makes a second close do nothing.
            if (editorView)
                XDestroyWindow(editorDisplay, editorView);
            XCloseDisplay(editorDisplay);
        }
        editorDisplay = nullptr;
        editorView = 0;
        answer = 0;
        return true;
    default:
        return false;
    }
}
#endif

// One entry for all opcodes: it journals the call, lets the editor kind take its opcodes, then
// answers from the switch, where several kinds add cases of their own. Opcodes without a case
// answer 0.
intptr_t dispatcher(AEffect* self, int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt)
{
    (void)self;
#if TEST_PLUGIN_KIND != KIND_FAULT_NULL_WRITE && TEST_PLUGIN_KIND != KIND_FAULT_THROW &&                     \
    TEST_PLUGIN_KIND != KIND_FAULT_DIVIDE
    // The processing side's calls leave no journal line (it allocates).
    if (opcode != effProcessEvents && !inProcessing)
    {
        char line[160];
        // Written before the opcode is handled, so a call that faults in the chunk or editor kind
        // has still left its line.
        std::snprintf(line, sizeof line, "dispatch %s %d %lld %g resvd1 %s", effectOpcodeName(opcode), index,
                      static_cast<long long>(value), double(opt), self->resvd1 ? "set" : "null");
        note(line);
    }
#endif
#if TEST_PLUGIN_KIND == KIND_EDITOR
    if (intptr_t answer = 0; editorCall(opcode, index, value, pointer, opt, answer))
        return answer;
#endif
    switch (opcode)
    {
#if TEST_PLUGIN_KIND == KIND_BIQUAD
    case effClose:
        // The record the host calls through lies inside the instance, so self is gone after this
        // and the host must not use it again.
        delete static_cast<BiquadInstance*>(self->object);
        return 0;
#endif
#if TEST_PLUGIN_KIND == KIND_CHUNK
    case effGetChunk:
        if (chunkFault)
            failChunk();
        // Index 1 asks for the current program's chunk; other values mean the bank.
        if (index == 1)
        {
            // The pattern runs 1, 6, 11 and so on, and wraps at i = 51, where 256 becomes 0. It
            // differs from the bank's, so a host that mixes up the two chunks is noticed in
            // effSetChunk.
            for (int32_t i = 0; i < programChunkSize && i < 4096; ++i)
                programChunkData[i] = static_cast<unsigned char>((i * 5 + 1) & 0xff);
            if (pointer)
                *static_cast<void**>(pointer) = programChunkSize > 0 ? programChunkData : nullptr;
            return programChunkSize;
        }
        // The pattern runs 3, 10, 17 and so on; i = 36 gives 255 and i = 37 wraps to 6.
        // effSetChunk computes the same formula to compare.
        for (int32_t i = 0; i < chunkSize && i < 4096; ++i)
            chunkData[i] = static_cast<unsigned char>((i * 7 + 3) & 0xff);
        if (pointer)
            *static_cast<void**>(pointer) = chunkSize > 0 ? chunkData : nullptr;
        return chunkSize;
    case effSetChunk:
    {
        if (index == 1)
        {
            ++setProgramChunkCalls;
            const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
            // 100 is the default programChunkSize. A test that configures another size sees no
            // match here, even when the bytes come back intact.
            setProgramChunkMatches = bytes != nullptr && value == 100;
            for (intptr_t i = 0; setProgramChunkMatches && i < value; ++i)
                setProgramChunkMatches = bytes[i] == static_cast<unsigned char>((i * 5 + 1) & 0xff);
            return 1;
        }
        ++setChunkCalls;
        // Kept apart from the match, so a test can tell a wrong size from wrong bytes.
        setChunkSize = value;
        const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
        // Tied to the default chunkSize of 1000 in the same way. The size test comes first, so the
        // loop below never reads beyond 1000 bytes.
        setChunkMatches = bytes != nullptr && value == 1000;
        // The flag is part of the loop condition: the first wrong byte ends the loop and leaves
        // false.
        for (intptr_t i = 0; setChunkMatches && i < value; ++i)
            setChunkMatches = bytes[i] == static_cast<unsigned char>((i * 7 + 3) & 0xff);
        return 1;
    }
#endif
    case effOpen:
        // Does not come back normally in the null write, throw and divide kinds, and does nothing
        // in the others. setParameter and getParameter begin with the same call.
        fail();
#if TEST_PLUGIN_KIND == KIND_RECORDER
        askHost("open");
#endif
        return 0;
    case effGetVendorVersion:
        return 1234;
    case effGetVstVersion:
        return vstVersionAnswer;
    case effProcessEvents:
        return receiveEvents(static_cast<const VstEvents*>(pointer));
    case effGetParamName:
        return parameterName(index, static_cast<char*>(pointer));
    case effGetParamLabel:
        if (pointer)
            std::snprintf(static_cast<char*>(pointer), 8, "%s", index == 1 ? "dB" : "");
        return 0;
    case effGetParamDisplay:
        if (pointer)
        {
            // Parameter 1 shows "-6.0", with the label "dB" above, whatever its value is; the
            // others show an empty text.
            if (index == 1)
                std::snprintf(static_cast<char*>(pointer), 8, "%.1f", -6.0);
            else
                static_cast<char*>(pointer)[0] = 0;
        }
        return 0;
    case effCanBeAutomated:
        return canBeAutomatedAnswer;
    case effGetProgram:
        return currentProgram;
    case effSetProgram:
        // Taken over without a range test; programName and effSetProgramName check the range
        // before they index the names.
        currentProgram = int32_t(value);
        return 0;
    case effGetProgramName:
        return programName(currentProgram, static_cast<char*>(pointer)) ? 1 : 0;
    case effSetProgramName:
        if (pointer && currentProgram >= 0 && currentProgram < 8)
            std::snprintf(programNames[currentProgram], sizeof programNames[0], "%s",
                          static_cast<const char*>(pointer));
        return 0;
    case effGetProgramNameIndexed:
#if TEST_PLUGIN_KIND == KIND_IO_CHANGE
        if (ioBeforeReady && index == 0)
        {
            // Cleared before changeIO calls the host: if the host reads the names again in answer
            // to the change, it must not start a second one.
            ioBeforeReady = false;
            ioTarget = 1;
            changeIO();
        }
#endif
        if (refuseIndexedNames)
            return 0;
        return programName(index, static_cast<char*>(pointer)) ? 1 : 0;
    case effGetTailSize:
        return 0;
    case effCanDo:
        // Three answers: 1 for a capability switched on, -1 for a known one that is off, and 0 for
        // a name that is not in the list or a null pointer.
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
        // 3: is pin `value` connected (opt 0 input, 1 output); 4: ask for
        // the host's dynamic pin answers; 5: parameters added or removed
        // from `value`, opt the count; 6: the time flags; 7: update display.
        if (index == 3)
            return ask(audioMasterPinConnected, int32_t(value), intptr_t(opt));
        if (index == 4)
        {
            // An array and not the literal itself, because the host takes a writable pointer.
            char query[64] = "AudioMulch.dynamicAudioMasterPinConnected=true";
            return ask(audioMasterCanDo, 0, 0, query);
        }
        if (index == 5)
        {
            int32_t list[2] = {int32_t(value), int32_t(opt)};
            return ask(audioMasterVendorSpecific, int32_t(0xdeadbeefu), 0, list);
        }
        if (index == 6)
        {
            // The answer is a pointer to the host's time record, or null when it has none, which
            // the test sees as -1.
            const VstTimeInfo* time = reinterpret_cast<const VstTimeInfo*>(ask(audioMasterGetTime));
            return time ? time->flags : -1;
        }
        if (index == 7)
            return ask(audioMasterUpdateDisplay);
#if TEST_PLUGIN_KIND == KIND_IO_CHANGE
        if (index == 8)
        {
            // Makes a waiting change without a processing block. With none waiting it does
            // nothing, and the host's previous answer is returned, or -1 if there was none.
            changeIO();
            return ioAnswer.load();
        }
#endif
        return 0;
    case effGetInputProperties:
    case effGetOutputProperties:
        // Pin 0 has a label, pin 1 a short label only, the others nothing.
        if (!pointer || index > 1)
            return 0;
        {
            VstPinProperties* pin = static_cast<VstPinProperties*>(pointer);
            // Both property opcodes share this case, so the opcode decides between the input and
            // output texts.
            const bool input = opcode == effGetInputProperties;
            if (index == 0)
                std::snprintf(pin->label, sizeof pin->label, "%s", input ? "Left in" : "Left out");
            else
                std::snprintf(pin->shortLabel, sizeof pin->shortLabel, "%s", input ? "R in" : "R out");
        }
        return 1;
    case effEditKeyDown:
    case effEditKeyUp:
        return 1;
    default:
        return 0;
    }
}

// Stores the value and counts the call for indices 0 to 63; others are merely journalled. The host
// may call it while processing, so the count comes before the inProcessing test and the journal
// line after it.
void setParameter(AEffect*, int32_t index, float value)
{
    fail();
    if (index == 0)
        gain = value;
#if TEST_PLUGIN_KIND == KIND_IO_CHANGE
    if (index == 0)
    {
        // In this kind parameter 0 is a switch: the gain goes back to 0.5, so the audio level does
        // not move and getParameter(0) keeps answering 0.5. A value of exactly 0.5 asks for the
        // small setting.
        gain = 0.5f;
        ioTarget = value > 0.5f ? 1 : 0;
    }
#endif
    if (index >= 0 && index < 64)
    {
        parameterValues[index] = value;
        setCalls[index].fetch_add(1);
    }
    if (inProcessing)
        return;
    char line[64];
    std::snprintf(line, sizeof line, "setParameter %d %g", index, double(value));
    note(line);
}

float getParameter(AEffect*, int32_t index)
{
    fail();
    // Index 0 comes from gain, which processReplacing also uses; indices outside the 64 stored
    // ones answer 0.
    if (index == 0)
        return gain;
    return index >= 0 && index < 64 ? parameterValues[index] : 0.0f;
}

#if TEST_PLUGIN_KIND == KIND_PROCESS_NULL_WRITE
volatile float* volatile nowhereSample = nullptr;
#endif
// Set by "hang": the processing call waits until it is cleared.
std::atomic<int> hangRequested{0};
// 1 while the processing call is in its waiting loop, so a test can wait until the plug-in really
// hangs and, after clearing the request, until it is out again.
std::atomic<int> hanging{0};

__attribute__((no_sanitize("undefined"), no_sanitize_thread, noinline)) void failProcessing()
{
#if TEST_PLUGIN_KIND == KIND_PROCESS_THROW
    // The test program's real-time guard lets the throw's own heap calls by.
    using Exempt = void (*)(const char*);
    // Looked up at run time and not linked, so the library also loads into programs that do not
    // export this function; the lookup is then null and the call is skipped.
    if (auto exempt = reinterpret_cast<Exempt>(dlsym(RTLD_DEFAULT, "trunelRealtimeGuardExempt")))
        exempt("a test plug-in that throws, to test the fault path");
    throw std::runtime_error("processing refuses");
#elif TEST_PLUGIN_KIND == KIND_PROCESS_NULL_WRITE
    *nowhereSample = 1.0f;
#elif TEST_PLUGIN_KIND == KIND_PROCESS_ABORT
    // As a failed assertion in a plug-in's code ends.
    std::abort();
#elif TEST_PLUGIN_KIND == KIND_PROCESS_HANG
    if (hangRequested.load())
    {
        using Exempt = void (*)(const char*);
        if (auto exempt = reinterpret_cast<Exempt>(dlsym(RTLD_DEFAULT, "trunelRealtimeGuardExempt")))
            exempt("a test plug-in whose processing does not return");
        // Set after the exemption and before the loop, so whoever sees 1 knows that the call is
        // already stuck.
        hanging.store(1);
        while (hangRequested.load())
            usleep(1000);
        hanging.store(0);
    }
#endif
}

// Set by "faultInThread": a thread of the plug-in's own writes through a
// null pointer in the plug-in's code.
std::atomic<int> threadStarted{0};
#if TEST_PLUGIN_KIND == KIND_THREAD_FAULT
volatile int* volatile nowhereWord = nullptr;

__attribute__((no_sanitize("address", "undefined"), no_sanitize_thread, noinline)) void*
faultInOwnThread(void*)
{
    // 1 says the thread has begun and 2 that it got past the write, so a value that stays at 1
    // shows the fault stopped it.
    threadStarted.store(1);
    *nowhereWord = 1;
    threadStarted.store(2);
    return nullptr;
}

void startFaultingThread()
{
    pthread_t thread;
    // Nobody joins this thread, hence the detach. If it cannot be created, threadStarted stays 0.
    if (pthread_create(&thread, nullptr, faultInOwnThread, nullptr) == 0)
        pthread_detach(thread);
}
#else
void startFaultingThread() {}
#endif

void changeIO()
{
    // Makes the change that ioTarget asks for in the shared record, then tells the host. With
    // ioMode 2 and ioTarget 1, numOutputs becomes 4, and a later ioTarget of 0 brings it back to
    // 2.
    if (ioTarget < 0)
        return;
    if (ioMode == 1)
        effect.initialDelay = ioTarget ? 256 : 0;
    else if (ioMode == 2)
        effect.numOutputs = ioTarget ? 4 : 2;
    else
        effect.numInputs = ioTarget ? 3 : 2;
    // Taken back before the host is told: if the host calls into the plug-in from its answer, no
    // change is waiting and this cannot run twice. The record already holds the new counts by
    // then.
    ioTarget = -1;
    ioAnswer.store(ask(audioMasterIOChanged));
}

// TRUNEL_TEST_MISBEHAVE_AFTER=n (read by the entry point): the n-th block
// asks for "hang" (for good) or "faultInThread" itself, for a program run
// with no test in its process to configure the plug-in.
int64_t misbehaveAfter = -1;

void processReplacing(AEffect* self, float** inputs, float** outputs, int32_t frames)
{
    // fetch_add returns the count before this block, so adding 1 gives this block's own number,
    // counted from 1. The default of -1 therefore never matches. A hang asked for here takes hold
    // in this same block, in failProcessing below.
    if (processCalls.fetch_add(1) + 1 == misbehaveAfter)
    {
#if TEST_PLUGIN_KIND == KIND_PROCESS_HANG
        hangRequested.store(1);
#elif TEST_PLUGIN_KIND == KIND_THREAD_FAULT
        startFaultingThread();
#endif
    }
    // A scoped object and not two assignments, so that the flag is also cleared when
    // failProcessing throws; otherwise this thread's later calls would leave no journal lines.
    struct Processing
    {
        Processing() { inProcessing = true; }
        ~Processing() { inProcessing = false; }
    } processing;
    // Comes before anything is written, so a block that faults leaves the output buffers as the
    // host passed them.
    failProcessing();
#if TEST_PLUGIN_KIND == KIND_TIME_JOURNAL
    // The count already includes this block: askTimeFrom 0 asks from the first block on, and 2
    // from the third.
    if (processCalls.load() > askTimeFrom)
    {
        // A null answer uses up a number as well, so times[i] belongs to request i and keeps its
        // old contents if that request got nothing.
        const int64_t request = timeRequests.fetch_add(1);
        const VstTimeInfo* time = reinterpret_cast<const VstTimeInfo*>(ask(audioMasterGetTime));
        if (!time)
            timeAnswersNull.fetch_add(1);
        else if (request < kTimeRoom)
            times[request] = *time;
    }
#endif
#if TEST_PLUGIN_KIND == KIND_AUTOMATION
    if (automateIndex >= 0)
        ask(audioMasterAutomate, automateIndex, 0, nullptr, automateValue);
#endif
#if TEST_PLUGIN_KIND == KIND_MIDI_ECHO
    if (echoCount > 0)
    {
        // Builds the list in place: the header in front, then one pointer per echoed event behind
        // it, without touching the heap.
        VstEvents* block = reinterpret_cast<VstEvents*>(echoBlock);
        VstEvent** slots = reinterpret_cast<VstEvent**>(echoBlock + offsetof(VstEvents, events));
        block->numEvents = echoCount;
        block->reserved = 0;
        for (int32_t i = 0; i < echoCount; ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&echoEvents[i]);
        sendAnswer.store(ask(audioMasterProcessEvents, 0, 0, block));
        // Without this the same events would be sent again in every block until new ones arrive.
        echoCount = 0;
    }
#endif
#if TEST_PLUGIN_KIND == KIND_BIQUAD
    if (biquadAutomates)
    {
        // Swings between 0.75 and 0.25, beginning with 0.75 from the initial 0.5, so the host sees
        // a changed value in each block.
        automateValue = automateValue > 0.5f ? 0.25f : 0.75f;
        host(self, audioMasterAutomate, 0, 0, nullptr, automateValue);
    }
    // The state comes from the instance that self belongs to and not from a global, so instances
    // can be processed side by side.
    double(*biquadState)[2] = static_cast<BiquadInstance*>(self->object)->state;
    // This kind always works on two channels and ignores the record's counts, so the host must
    // pass two input and two output buffers.
    for (int32_t channel = 0; channel < 2; ++channel)
    {
        double z1 = biquadState[channel][0];
        double z2 = biquadState[channel][1];
        const float* in = inputs[channel];
        float* out = outputs[channel];
        for (int32_t i = 0; i < frames; ++i)
        {
            const double x = in[i];
            // The transposed second-order form: the output uses z1 first, then both delay values
            // move on. A single sample of 1 from rest gives 0.0201, and the 0 after it gives
            // 0.0715 (0.0402 plus 1.5610 times 0.0201). z1 must be updated before z2, since it
            // needs the old z2.
            const double y = biquadB[0] * x + z1;
            z1 = biquadB[1] * x - biquadA[0] * y + z2;
            z2 = biquadB[2] * x - biquadA[1] * y;
            out[i] = float(y);
        }
        // The loop works on local copies in double; writing them back lets the next block go on
        // without a click.
        biquadState[channel][0] = z1;
        biquadState[channel][1] = z2;
    }
    (void)self;
    return;
#endif
#if TEST_PLUGIN_KIND == KIND_IO_CHANGE
    // After the block, which used the counts it was called with.
    struct After
    {
        ~After() { changeIO(); }
    } after;
#endif
    // With more outputs than inputs the inputs repeat: 4 outputs from 2 inputs take 0, 1, 0, 1.
    // Without inputs the outputs are silent, and the test also keeps the modulo from dividing by
    // zero.
    for (int32_t channel = 0; channel < self->numOutputs; ++channel)
        for (int32_t i = 0; i < frames; ++i)
            outputs[channel][i] = self->numInputs ? inputs[channel % self->numInputs][i] * gain : 0.0f;
#if TEST_PLUGIN_KIND == KIND_PROCESS_NOT_A_NUMBER
    // Three samples of each block that are no numbers.
    if (self->numOutputs >= 2 && frames >= 3)
    {
        // Written after the gain loop, which would otherwise overwrite them. They are spread over
        // both channels and three positions, so a host that looks at one channel or at the first
        // sample misses some.
        outputs[0][0] = std::numeric_limits<float>::quiet_NaN();
        outputs[0][1] = std::numeric_limits<float>::infinity();
        outputs[1][2] = -std::numeric_limits<float>::infinity();
    }
#endif
}

// The settings of the kind, restored by "reset".
void setKindDefaults()
{
    // Runs once while the library loads and again on "reset". It leaves the journal, the
    // processing counters, the hang request, biquadAutomates and the editor settings alone, so a
    // test that changed those has to put them back itself.
    speakerPolicy = 0;
    configuredInputs = 2;
    configuredOutputs = 2;
    configuredDelay = 0;
    configuredFlags = effFlagsCanReplacing;
    for (bool& answer : canDoAnswers)
        answer = false;
    echoDelta = -1000;
    echoPort = -1000;
    echoRepeat = 1;
    automateIndex = -1;
    askTimeFrom = 0;
    programCount = 8;
    parameterCount = 1;
    currentProgram = 0;
    refuseIndexedNames = false;
    canBeAutomatedAnswer = 1;
    vstVersionAnswer = 2400;
    gain = 0.5f;
    for (float& value : parameterValues)
        value = 0.0f;
#if TEST_PLUGIN_KIND == KIND_MIDI_ECHO
    // Positions 1 and 5 of canDoNames are sendVstMidiEvent and receiveVstMidiEvent: the echo kind
    // does both, the sink below just receives.
    canDoAnswers[1] = true;
    canDoAnswers[5] = true;
#elif TEST_PLUGIN_KIND == KIND_MIDI_SINK
    // A plug-in without audio: the sink takes MIDI and has neither inputs nor outputs.
    configuredInputs = 0;
    configuredOutputs = 0;
    canDoAnswers[5] = true;
#elif TEST_PLUGIN_KIND == KIND_AUTOMATION
    automateIndex = 5;
#elif TEST_PLUGIN_KIND == KIND_CHUNK
    // Announces chunk support in the record's flags, which makeEffect copies, so this has to be
    // set before the entry call.
    configuredFlags = effFlagsCanReplacing | effFlagsProgramChunks;
    programCount = 3;
#endif
    ioMode = 1;
    ioTarget = -1;
    ioAnswer = -1;
    ioBeforeReady = false;
    chunkSize = 1000;
    programChunkSize = 100;
    chunkFault = false;
    setProgramChunkCalls = 0;
    setProgramChunkMatches = false;
    // Brings back names that effSetProgramName overwrote, so one test's renaming does not reach
    // the next.
    for (int i = 0; i < 8; ++i)
        std::snprintf(programNames[i], sizeof programNames[i], "%s", defaultProgramNames[i]);
    setChunkCalls = 0;
    setChunkSize = -1;
    setChunkMatches = false;
}

void clearCounters()
{
    // Covers what processing counts and setCalls; the chunk counters belong to setKindDefaults
    // instead.
    processCalls = 0;
    processEventsCalls = 0;
    lastEventCount = 0;
    sendAnswer = -1;
    timeRequests = 0;
    timeAnswersNull = 0;
    echoCount = 0;
    for (auto& count : setCalls)
        count = 0;
}

// The initialiser runs setKindDefaults during loading, after the variables above it have their own
// values, so a kind's settings are in place before a test configures it or the host calls the
// entry.
[[maybe_unused]] const bool kindDefaultsSet = (setKindDefaults(), true);

#if TEST_PLUGIN_KIND == KIND_CONSTRUCTOR_FAULT
// Faults while the loader initialises the library, before any entry call.
__attribute__((constructor)) void faultWhileLoading()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
#endif

[[maybe_unused]] AEffect* makeEffect(VstHostCallback callback, int32_t uniqueID)
{
    // Has to come first, as askHost below already calls the host from inside the entry call.
    host = callback;
    // Unset leaves -1. Text that is not a number gives 0, which matches no block either, since
    // blocks count from 1.
    if (const char* after = std::getenv("TRUNEL_TEST_MISBEHAVE_AFTER"))
        misbehaveAfter = std::atoll(after);
    // Clears what an earlier entry call or changeIO left in the shared record, so the fields not
    // set below are zero or null.
    std::memset(&effect, 0, sizeof effect);
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.processReplacing = processReplacing;
    effect.numPrograms = 1;
    effect.numParams = 1;
#if TEST_PLUGIN_KIND == KIND_PROGRAMS || TEST_PLUGIN_KIND == KIND_CHUNK || TEST_PLUGIN_KIND == KIND_EDITOR
    // These kinds take their counts from "programs" and "params", as set before the entry call;
    // the rest keep one program.
    effect.numPrograms = programCount;
    effect.numParams = parameterCount;
#endif
#if TEST_PLUGIN_KIND == KIND_ODD_NAMES
    // Matches the seven entries of the name list in parameterName.
    effect.numParams = 7;
#endif
#if TEST_PLUGIN_KIND == KIND_AUTOMATION || TEST_PLUGIN_KIND == KIND_PARAMETER_LIST
    effect.numParams = 8;
#endif
#if TEST_PLUGIN_KIND == KIND_BIQUAD
    // The automation in processReplacing names parameter 0, so that parameter has to exist when it
    // is switched on.
    effect.numParams = biquadAutomates ? 1 : 0;
#endif
    effect.numInputs = configuredInputs;
    effect.numOutputs = configuredOutputs;
    effect.initialDelay = configuredDelay;
    effect.flags = configuredFlags;
#if TEST_PLUGIN_KIND == KIND_EDITOR
    if (!editorNone)
        effect.flags |= effFlagsHasEditor;
#endif
    effect.uniqueID = uniqueID;
    effect.version = 1;
#if TEST_PLUGIN_KIND == KIND_WRONG_MAGIC
    // Differs from the usual VstP in the last letter alone, so a host has to compare the whole
    // value to notice.
    effect.magic = ('V' << 24) | ('s' << 16) | ('t' << 8) | 'X';
#endif
#if TEST_PLUGIN_KIND == KIND_MANY_PARAMETERS
    // Just the count is large: values are stored for the first 64, and getParameter answers 0 for
    // the others.
    effect.numParams = 32767;
#endif
#if TEST_PLUGIN_KIND == KIND_RECORDER
    // The record is filled in by now but not yet returned, so these queries show how the host
    // answers a plug-in it does not hold yet.
    askHost("entry");
#endif
    note("entry " + number(uniqueID));
#if TEST_PLUGIN_KIND == KIND_NULL_RECORD
    // The journal line above is already written, so a test can tell a null record from an entry
    // that was never called.
    return nullptr;
#elif TEST_PLUGIN_KIND == KIND_BIQUAD
    // Copies the prepared record into an instance of its own, with its filter state zeroed, and
    // points object back at it. effClose deletes it, so each entry call needs one close.
    auto* instance = new BiquadInstance();
    instance->effect = effect;
    instance->effect.object = instance;
    return &instance->effect;
#else
    return &effect;
#endif
}

} // namespace

extern "C"
{

    __attribute__((visibility("default"))) const char* trunelTestJournal()
    {
        // The caller gets a pointer into this copy and not into the live journal, which may grow
        // meanwhile. It stays valid until the next call of this function, so a test has to copy
        // the text to keep it.
        static std::string copy;
        std::lock_guard<std::mutex> hold(journalLock);
        copy = journal;
        return copy.c_str();
    }

    __attribute__((visibility("default"))) void trunelTestClearJournal()
    {
        std::lock_guard<std::mutex> hold(journalLock);
        journal.clear();
        // The counters are cleared along with the text, so a test that wants both has to read the
        // values before it clears the journal.
        clearCounters();
    }

    // The counters of the processing side by name; -1 for an unknown one.
    __attribute__((visibility("default"))) int64_t trunelTestValue(const char* key)
    {
        const std::string name(key);
        if (name == "processCalls")
            return processCalls.load();
        if (name == "hanging")
            return hanging.load();
        if (name == "threadStarted")
            return threadStarted.load();
        if (name == "processEventsCalls")
            return processEventsCalls.load();
        if (name == "lastEventCount")
            return lastEventCount.load();
        if (name == "sendAnswer")
            return sendAnswer.load();
        if (name == "timeRequests")
            return timeRequests.load();
        if (name == "timeAnswersNull")
            return timeAnswersNull.load();
        if (name == "currentProgram")
            return currentProgram;
        if (name == "ioAnswer")
            return ioAnswer.load();
        if (name == "setChunkCalls")
            return setChunkCalls;
        if (name == "setChunkSize")
            return setChunkSize;
        if (name == "setChunkMatches")
            return setChunkMatches ? 1 : 0;
        if (name == "setProgramChunkCalls")
            return setProgramChunkCalls;
        if (name == "setProgramChunkMatches")
            return setProgramChunkMatches ? 1 : 0;
        // The parameter index follows the name: "setCalls5" reads entry 5. The mask keeps the
        // index inside the 64 entries, so 64 would read entry 0 again. The name must carry a
        // number, or std::stoi throws.
        if (name.rfind("setCalls", 0) == 0)
            return setCalls[std::stoi(name.substr(8)) & 63].load();
        return -1;
    }

    // Event i of the last effProcessEvents: its four MIDI bytes, the first
    // in the lowest byte; its deltaFrames through *delta.
    __attribute__((visibility("default"))) uint32_t trunelTestEvent(int32_t i, int32_t* delta)
    {
        // Checked against the storage and not against lastEventCount, so a test should read that
        // count first to know which events belong to the last call.
        if (i < 0 || i >= kEventRoom)
            return 0;
        if (delta)
            *delta = received[i].deltaFrames;
        uint32_t bytes = 0;
        // The bytes 0x90 0x3C 0x64 0x00 give 0x00643C90. The step through uint8_t matters where
        // char is signed: 0x90 would otherwise widen to 0xFFFFFF90 and set all the higher bits.
        for (int b = 0; b < 4; ++b)
            bytes |= uint32_t(uint8_t(received[i].midiData[b])) << (8 * b);
        return bytes;
    }

    // The time record of the i-th processing call that asked for one.
    __attribute__((visibility("default"))) bool trunelTestTime(int32_t i, VstTimeInfo* out)
    {
        // A request that was never made returns false and leaves *out alone.
        if (i < 0 || i >= kTimeRoom || i >= timeRequests.load() || !out)
            return false;
        *out = times[i];
        return true;
    }

    // Settings read by the next entry call: "inputs", "outputs", "delay",
    // "flags", "speakers" (the policy), "canDo<n>" (answer of query n).
    __attribute__((visibility("default"))) void trunelTestConfigure(const char* key, int32_t value)
    {
        // Some keys act beyond the next entry call: the echo, automation, chunk, hang and answer
        // settings are read at each use, and "reset" and "faultInThread" act at once. A key this
        // kind does not know is ignored without a sign, as an editor key is in the other kinds.
        const std::string name(key);
        if (name == "inputs")
            configuredInputs = value;
        else if (name == "outputs")
            configuredOutputs = value;
        else if (name == "delay")
            configuredDelay = value;
        else if (name == "flags")
            configuredFlags = value;
#if TEST_PLUGIN_KIND == KIND_EDITOR
        else if (name == "editorWidth")
            editorWidth = value;
        else if (name == "editorHeight")
            editorHeight = value;
        else if (name == "editorGrowth")
            editorGrowth = value;
        else if (name == "editorFaultOpcode")
            editorFaultOpcode = value;
        else if (name == "editorFaultMode")
            editorFaultMode = value;
        else if (name == "editorNone")
            editorNone = value != 0;
#endif
        else if (name == "speakers")
            speakerPolicy = value;
        else if (name == "reset")
            setKindDefaults();
        else if (name == "echoDelta")
            echoDelta = value;
        else if (name == "echoPort")
            echoPort = value;
        else if (name == "echoRepeat")
            echoRepeat = value;
        else if (name == "automateIndex")
            automateIndex = value;
        else if (name == "biquadAutomates")
            biquadAutomates = value != 0;
        else if (name == "askTimeFrom")
            askTimeFrom = value;
        else if (name == "programs")
            programCount = value;
        else if (name == "ioMode")
            ioMode = value;
        else if (name == "ioBeforeReady")
            ioBeforeReady = value != 0;
        else if (name == "params")
            parameterCount = value;
        else if (name == "chunkSize")
            chunkSize = value;
        else if (name == "programChunkSize")
            programChunkSize = value;
        else if (name == "chunkFault")
            chunkFault = value != 0;
        else if (name == "current")
            currentProgram = value;
        else if (name == "refuseIndexed")
            refuseIndexedNames = value != 0;
        else if (name == "canBeAutomated")
            canBeAutomatedAnswer = value;
        else if (name == "vstVersion")
            vstVersionAnswer = value;
        else if (name == "parameter1")
            parameterValues[1] = float(value) / 1000.0f;
        else if (name == "hang")
            hangRequested.store(value);
        else if (name == "faultInThread")
            startFaultingThread();
        else if (name.rfind("canDo", 0) == 0)
            canDoAnswers[std::stoi(name.substr(5)) & 7] = value != 0;
    }

#if TEST_PLUGIN_KIND != KIND_NO_ENTRY && TEST_PLUGIN_KIND != KIND_MAIN_ONLY
    // The current entry name; left out for KIND_MAIN_ONLY, which exports just the old one, and for
    // KIND_NO_ENTRY, which exports neither.
    __attribute__((visibility("default"))) AEffect* VSTPluginMain(VstHostCallback callback)
    {
#if TEST_PLUGIN_KIND == KIND_EDITOR
        // Beside the other test plug-ins in one palette.
        return makeEffect(callback, 0x54737445);
#elif TEST_PLUGIN_KIND == KIND_PROCESS_ABORT
        return makeEffect(callback, 0x54737443);
#elif TEST_PLUGIN_KIND == KIND_PROCESS_NOT_A_NUMBER
        return makeEffect(callback, 0x54737444);
#elif TEST_PLUGIN_KIND == KIND_PROCESS_HANG
        return makeEffect(callback, 0x54737446);
#elif TEST_PLUGIN_KIND == KIND_THREAD_FAULT
        return makeEffect(callback, 0x54737447);
#else
        // Shared by all kinds without a branch above, so a host that tells plug-ins apart by this
        // ID alone sees them as one.
        return makeEffect(callback, 0x54737441);
#endif
    }
#endif

#if TEST_PLUGIN_KIND == KIND_BOTH_ENTRIES || TEST_PLUGIN_KIND == KIND_MAIN_ONLY
    // Exported as "main", which a C++ function of that name cannot be.
    __attribute__((visibility("default"))) AEffect* oldEntry(VstHostCallback callback) __asm__("main");
    // The assembler name stands on the declaration above, and this definition takes it over, so
    // the symbol is exported as "main" while the C++ code calls it oldEntry.
    AEffect* oldEntry(VstHostCallback callback)
    {
        // An ID of its own: in the library with both entries, the "entry" journal line and the
        // record show which of the two the host called.
        return makeEffect(callback, 0x54737442);
    }
#endif
}
