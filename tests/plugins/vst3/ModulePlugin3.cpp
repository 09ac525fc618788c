// The plug-in behind the module's test bundles: one library, copied into a
// bundle per shape (tests.cmake); the shape is chosen by the library's own
// file name (its stem up to a "-"): buses, latency, units, parameters, a
// single component, MIDI mapping, program lists, or a failing step. Every
// call into it counts; with TRUNEL_VST3_TEST_FAULT_AT=k (read by the entry
// point) the k-th call faults, by TRUNEL_VST3_TEST_FAULT_HOW: 1 a null
// write, 2 a throw. The lifecycle calls are appended to the journal file
// named by TRUNEL_VST3_TEST_JOURNAL.

#include "VST3RecorderRecord.h"
#include "plugins/vst3/Vst3Abi.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zentor::vst3;

namespace
{

// The step at which a shape refuses; a shape has at most one. kNullProcessor differs from
// kNoProcessor: the query then answers kResultOk but leaves the pointer null, so a caller that
// looks at the result alone would go on with nothing.
enum Failure
{
    kNone,
    kNullFactory,
    kNoComponent,
    kComponentInitFails,
    kNoProcessor,
    kNullProcessor,
    kNoController,
    kControllerInitFails,
    kHandlerFails
};

// One bus as getBusInfo reports it. With fails set the bus is still counted by getBusCount, but
// asking for its details is refused.
struct Bus
{
    int32 channels;
    int32 type;
    uint32 flags;
    bool fails;
    std::u16string name;
};

// One parameter as getParameterInfo reports it; fails refuses the details while the count still
// includes it. defaultValue is reported there and nowhere else: getParamNormalized gives 0.0 for
// an id that was not set yet.
struct Param
{
    uint32 id;
    std::u16string title;
    std::u16string units;
    int32 steps;
    double defaultValue;
    int32 unit;
    int32 flags;
    bool fails;
};

// One unit as getUnitInfo reports it. list holds the id of a program list, not its position, or
// kNoProgramListId; with fails set the unit is counted but cannot be read.
struct Unit
{
    int32 id;
    int32 parent;
    std::u16string name;
    int32 list;
    bool fails;
};

// A program list found by its id. With no names it still counts in getProgramListCount, but
// getProgramListInfo refuses it.
struct ProgramList
{
    int32 id;
    std::vector<std::u16string> names;
};

// One MIDI controller on one channel of an event bus and the parameter it drives. The list is
// searched from the front, so of two entries for the same controller the first one answers.
struct Assignment
{
    int32 bus;
    int16 channel;
    int16 controller;
    uint32 parameter;
};

// Which unit an event input's channel belongs to. getUnitByBus refuses a channel without an entry
// here, and refuses audio buses and outputs altogether.
struct UnitOfBus
{
    int32 bus;
    int32 channel;
    int32 unit;
};

// The whole behaviour of one bundle as plain data, read by the component, the controller and the
// factory. The defaults describe a plug-in without buses or parameters that has a separate
// controller and offers a connection point; makeShape changes what a shape needs.
struct Shape
{
    std::string name;
    Failure failure = kNone;
    // The component object then answers for the edit controller too, and for mapping and units if
    // the shape has them.
    bool single = false;
    bool connection = true;
    // What getLatencySamples reports until trunelTestSetLatency puts another value in its place.
    uint32 latency = 0;
    std::vector<Bus> audioIn, audioOut, eventIn, eventOut;
    std::vector<Param> params;
    bool unitInfo = false;
    std::vector<Unit> units;
    std::vector<ProgramList> lists;
    std::vector<UnitOfBus> unitsOfBuses;
    bool midiMapping = false;
    // Every controller of every channel answers, with the id channel * 1000 + number.
    bool mapEverything = false;
    std::vector<Assignment> assignments;
    // Records every block and sends back what the test set.
    bool recorder = false;
    // A low-pass biquad on each of two channels.
    bool biquad = false;
    // The main input times "Gain", which its component state holds.
    bool gainStage = false;
};

constexpr uint32 kDefault = BusInfo::kDefaultActive;
constexpr int32 kAuto = ParameterInfo::kCanAutomate;

// Turns the library's name into its shape. A name that matches no branch gets the defaults with
// that name, which is a working plug-in with nothing to offer.
Shape makeShape(const std::string& name)
{
    Shape s;
    s.name = name;
    // Id 1 is more than a sample value: setState, setComponentState, amplify, record and the
    // editor's click treat parameter 1 as the gain.
    const Param gain{1, u"Gain", u"dB", 0, 0.5, 0, kAuto, false};
    if (name == "Gain" || name == "Fault" || name == "ThreadFault" || name == "ProcessHang")
    {
        s.audioIn = {{2, kMain, kDefault, false, u"In"}};
        s.audioOut = {{2, kMain, kDefault, false, u"Out"}};
        s.latency = 64;
        s.params = {gain, {2, u"Bypass", u"", 1, 0.0, 0, kAuto | ParameterInfo::kIsBypass, false}};
        // Fault is Gain plus an event input, a unit and a program list, so that a host has more
        // calls to make and the k-th one can land in more places.
        if (name == "Fault")
        {
            s.eventIn = {{1, kMain, kDefault, false, u"MIDI"}};
            s.unitInfo = true;
            s.units = {{0, kNoParentUnitId, u"Root", 3, false}};
            s.lists = {{3, {u"One"}}};
            s.unitsOfBuses = {{0, 0, 0}};
        }
    }
    else if (name == "Buses")
    {
        // getBusCount says 4 here, yet index 3 is refused. The others cover a bus that is not
        // active by default and one with no channels.
        s.audioIn = {{2, kMain, kDefault, false, u"Main"},
                     {1, kAux, 0, false, u"Side"},
                     {0, kAux, kDefault, false, u"Empty"},
                     {2, kAux, kDefault, true, u"Broken"}};
        s.audioOut = {{2, kMain, kDefault, false, u"Out"}, {1, kAux, kDefault, false, u"Aux"}};
        s.eventIn = {{16, kMain, kDefault, false, u"Notes"}, {1, kAux, 0, true, u"Broken"}};
        s.eventOut = {{1, kMain, kDefault, false, u"Back"}};
        s.latency = 3;
    }
    else if (name == "Units")
    {
        s.unitInfo = true;
        // U5 lies in U2, which lies in the root, so its path has two steps. Unit 6 is counted but
        // refuses its details, and the parameter Meter below belongs to just that unit.
        s.units = {{0, kNoParentUnitId, u"Root", kNoProgramListId, false},
                   {2, 0, u"U2", kNoProgramListId, false},
                   {5, 2, u"U5", kNoProgramListId, false},
                   {6, 0, u"Lost", kNoProgramListId, true}};
        s.params = {{10, u"Title", u"Hz", 0, 0.25, 5, kAuto, false},
                    {11, u"Steps", u"", 4, 0.0, 0, 0, false},
                    {12, u"Broken", u"", 0, 0.0, 0, 0, true},
                    {0xFFFFFFFBu, u"Shadow", u"", 0, 0.0, 0, kAuto, false},
                    {20, u"Program A", u"", 7, 0.0, 0, ParameterInfo::kIsProgramChange, false},
                    {21, u"Program B", u"", 9, 0.0, 0, ParameterInfo::kIsProgramChange, false},
                    {30, u"Meter", u"", 0, 0.0, 6, kAuto | ParameterInfo::kIsReadOnly, false}};
    }
    else if (name == "Single")
    {
        s.single = true;
        s.connection = false;
        s.audioOut = {{1, kMain, kDefault, false, u"Out"}};
        s.params = {gain};
    }
    else if (name == "Mapping" || name == "Programs" || name == "EventCounts")
    {
        // Three shapes share these buses. EventCounts replaces the event inputs further down and
        // takes the units away again.
        s.audioOut = {{2, kMain, kDefault, false, u"Out"}};
        s.eventIn = {{16, kMain, kDefault, false, u"Notes"}};
        s.midiMapping = true;
        s.unitInfo = true;
        if (name == "Mapping")
        {
            // Parameters 100 to 161, one for each controller number from 0 to 61.
            for (uint32 i = 0; i < 62; ++i)
                s.params.push_back({100 + i, u"P", u"", 0, 0.0, 0, kAuto, false});
            s.params.push_back(
                {200, u"First change", u"", 7, 0.0, 1, ParameterInfo::kIsProgramChange, false});
            s.params.push_back(
                {201, u"Second change", u"", 7, 0.0, 1, ParameterInfo::kIsProgramChange, false});
            // Every one of the 16 channels maps controller n to parameter 100 + n, which makes 16
            // * 62 - 1 = 991 entries. Channel 0, controller 7 is left out, because an entry made
            // here would come before the two special ones below and hide them.
            for (int16 c = 0; c < 16; ++c)
                for (int16 n = 0; n < 62; ++n)
                    if (!(c == 0 && n == 7))
                        s.assignments.push_back({0, c, n, uint32(100 + n)});
            // Two answers for one controller: the search stops at the first, so 42 is given and 43
            // is not. The shape has no parameter 42, so the mapping points at an id the parameter
            // list does not know.
            s.assignments.push_back({0, 0, 7, 42});
            s.assignments.push_back({0, 0, 7, 43});
            // Pitch bend and aftertouch land on parameters 101 and 102, which controllers 1 and 2
            // drive already: several sources may share one parameter.
            s.assignments.push_back({0, 0, kPitchBend, 101});
            s.assignments.push_back({0, 1, kAfterTouch, 102});
            s.units = {{0, kNoParentUnitId, u"Root", 9, false}, {1, 0, u"Synth", kNoProgramListId, false}};
            s.lists = {{9, {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6", u"P7", u"P8"}}};
            // Event bus 0, channel 3 belongs to unit 1, the unit of both program-change parameters
            // above; the other channels have no unit.
            s.unitsOfBuses = {{0, 3, 1}};
        }
        else if (name == "Programs")
        {
            s.units = {{0, kNoParentUnitId, u"Root", 9, false}};
            // Ids and positions differ on purpose of the lookup: list 9, which the root unit
            // names, sits at index 2. List 8 has no programs, so its details are refused and a
            // walk over the lists has to get past it.
            s.lists = {{7, {u"X", u"Y"}}, {8, {}}, {9, {u"A", u"B"}}};
        }
        else
        {
            // Channel counts at the edges: none at all, 256, and an ordinary 4. Together with
            // mapEverything each of them gets an answer for whatever channel is asked.
            s.eventIn = {{0, kMain, kDefault, false, u"Zero"},
                         {256, kMain, kDefault, false, u"Wide"},
                         {4, kMain, kDefault, false, u"Four"}};
            s.mapEverything = true;
            s.unitInfo = false;
        }
    }
    else if (name == "Editor" || name == "EditorFault")
    {
        s.audioIn = {{2, kMain, kDefault, false, u"In"}};
        s.audioOut = {{2, kMain, kDefault, false, u"Out"}};
        s.params = {gain};
        // Sends process to amplify, so a gain set by an edit can be heard in the output as soon as
        // the change reaches a block.
        s.gainStage = true;
        s.unitInfo = true;
        s.units = {{0, kNoParentUnitId, u"Root", 9, false}};
        s.lists = {{9, {u"Dry", u"Banks/Wet"}}};
    }
    else if (name == "Recorder")
    {
        s.recorder = true;
        // The side bus follows the stereo main bus, so its one channel is number 2 in the recorded
        // first samples.
        s.audioIn = {{2, kMain, kDefault, false, u"In"}, {1, kAux, kDefault, false, u"Side"}};
        s.audioOut = {{2, kMain, kDefault, false, u"Out"}};
        s.eventIn = {{16, kMain, kDefault, false, u"Notes"}, {16, kAux, kDefault, false, u"More"}};
        s.eventOut = {{16, kMain, kDefault, false, u"Back"}, {16, kAux, kDefault, false, u"Back 2"}};
        // The default gain of 1.0 agrees with what record uses while no gain has arrived, so the
        // main input passes unchanged at first.
        s.params = {{1, u"Gain", u"", 0, 1.0, 0, kAuto, false},
                    {300, u"CC", u"", 0, 0.0, 0, kAuto, false},
                    {301, u"Bend", u"", 0, 0.5, 0, kAuto, false},
                    {302, u"Pressure", u"", 0, 0.0, 0, kAuto, false},
                    {303, u"Program", u"", 7, 0.0, 0, ParameterInfo::kIsProgramChange, false},
                    {304, u"Meter", u"", 0, 0.0, 0, ParameterInfo::kIsReadOnly, false},
                    {0x80000005u, u"High", u"", 0, 0.0, 0, kAuto, false}};
        s.midiMapping = true;
        // Controller 7, pitch bend and aftertouch of channel 0 have parameters of their own, which
        // lets the recorded change ids tell them apart.
        s.assignments = {{0, 0, 7, 300}, {0, 0, kPitchBend, 301}, {0, 0, kAfterTouch, 302}};
        s.unitInfo = true;
        s.units = {{0, kNoParentUnitId, u"Root", 9, false}};
        s.lists = {{9, {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6", u"P7", u"P8"}}};
        s.unitsOfBuses = {{0, 0, 0}};
    }
    else if (name == "Biquad")
    {
        s.biquad = true;
        s.audioIn = {{2, kMain, kDefault, false, u"In"}};
        s.audioOut = {{2, kMain, kDefault, false, u"Out"}};
        s.params = {gain};
    }
    else if (name == "NullFactory")
        s.failure = kNullFactory;
    else if (name == "NoComponent")
        s.failure = kNoComponent;
    else if (name == "ComponentInitFails")
        s.failure = kComponentInitFails;
    else if (name == "NoProcessor")
        s.failure = kNoProcessor;
    else if (name == "NullProcessor")
        s.failure = kNullProcessor;
    else if (name == "NoController")
        s.failure = kNoController;
    else if (name == "ControllerInitFails")
        s.failure = kControllerInitFails;
    else if (name == "HandlerFails")
        s.failure = kHandlerFails;
    return s;
}

// Finds the file this code was loaded from by asking the loader about one of its own addresses.
// /x/Gain-2.so becomes Gain-2.so, then Gain-2, then Gain. If the loader cannot tell, the name is
// empty and makeShape returns its defaults.
std::string ownStem()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownStem), &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    path = path.substr(path.find_last_of('/') + 1);
    path = path.substr(0, path.find_last_of('.'));
    return path.substr(0, path.find('-'));
}

// Built by the first caller and constant from then on. The language makes this first build safe
// for several threads at once, so readers need no lock.
const Shape& shape()
{
    static const Shape made = makeShape(ownStem());
    return made;
}

// Calls are numbered from 1, so a faultAt of 0 matches none and means no fault.
std::atomic<int64_t> calls{0};
int64_t faultAt = 0;
int faultHow = 1;
std::atomic<int> liveObjects{0};

// Volatile in both places, so the compiler has to load the pointer and carry out the store. With a
// plain null constant it could see undefined behaviour and drop the write.
volatile int* volatile nowhere = nullptr;

// Fails on purpose. A how of 2 throws and every other value writes through null. The attribute
// keeps the undefined-behaviour sanitizer from reporting the null pointer before the real fault
// happens.
__attribute__((no_sanitize("undefined"), noinline)) void fault(int how)
{
    if (how == 2)
    {
        // The test program's real-time guard lets the throw's own heap calls by.
        using Exempt = void (*)(const char*);
        // Looked up at run time because the library is also loaded by programs without that guard;
        // there the symbol is missing and the throw simply follows.
        if (auto exempt = reinterpret_cast<Exempt>(dlsym(RTLD_DEFAULT, "trunelRealtimeGuardExempt")))
            exempt("a test bundle that throws, to test the fault path");
        throw std::runtime_error("the test bundle refuses");
    }
    *nowhere = 1;
}

// Stands at the head of the interface methods of Plug and Factory, so a fault strikes before the
// call has done any work. Calls the objects make among themselves count too: a successful
// createInstance adds three, for itself, its queryInterface and its release.
void count()
{
    // The atomic increment gives each caller a number of its own, so exactly one call can equal
    // faultAt, even with several threads calling.
    if (++calls == faultAt)
        fault(faultHow);
}

// The call named by trunelTestFaultCall faults (how: 1 null write, 2 throw).
char faultCallName[64] = {};
// 0 means that no named call is armed.
std::atomic<int> faultCallHow{0};

// Compares the whole name, and strikes at each matching call for as long as it is armed, unlike
// count(), which strikes once.
void faultOn(const char* call)
{
    const int how = faultCallHow.load();
    if (how && std::strcmp(call, faultCallName) == 0)
        fault(how);
}

// Shape "ThreadFault": a thread the library starts writes through a null
// pointer in the library's code, when the test asks (trunelTestFaultInThread)
// or at the process call TRUNEL_VST3_TEST_THREAD_FAULT_AFTER names (read by
// the entry point), for a program run with no test in its process.
volatile int* volatile nowhereOfThread = nullptr;
// Read by trunelTestValue as ownThread: 0 before the thread runs, 1 just before its write, 2 if it
// came out behind the write.
std::atomic<int> ownThreadState{0};
// Process calls are numbered from 1, so -1 matches none.
int64_t threadFaultAfter = -1;
std::atomic<int64_t> processCalls{0};

__attribute__((no_sanitize("address", "undefined"), noinline)) void* faultInOwnThread(void*)
{
    ownThreadState.store(1);
    *nowhereOfThread = 1;
    ownThreadState.store(2);
    return nullptr;
}

// Detached, since nobody joins the thread. If it cannot be created nothing is reported, and
// ownThreadState stays 0.
void startFaultingThread()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, faultInOwnThread, nullptr) == 0)
        pthread_detach(thread);
}

// Shape "ProcessHang": process waits while the test holds it
// (trunelTestHoldProcess), or for good from the process call
// TRUNEL_VST3_TEST_HANG_AFTER names, for a program run.
std::atomic<int> holdProcess{0};
// 1 while a process call sits in the waiting loop, so that a test can wait for this before it goes
// on.
std::atomic<int> processHanging{0};
int64_t hangAfter = -1;

// Returns at once unless process is held. Reaching hangAfter sets the hold from inside; after that
// a trunelTestHoldProcess(0) is what ends the loop, and a program that does not make this call
// stays in it.
void hangWhileHeld(int64_t call)
{
    if (call == hangAfter)
        holdProcess.store(1);
    if (!holdProcess.load())
        return;
    using Exempt = void (*)(const char*);
    if (auto exempt = reinterpret_cast<Exempt>(dlsym(RTLD_DEFAULT, "trunelRealtimeGuardExempt")))
        exempt("a test bundle whose process does not return");
    processHanging.store(1);
    // Looks again about every millisecond, so a release is noticed soon without keeping a
    // processor busy.
    while (holdProcess.load())
        usleep(1000);
    processHanging.store(0);
}

// Memory that both sides use: the test gets its address from trunelTestRecorder, fills in what is
// to be sent back, and reads what record wrote. Its two value tables hold doubles as raw bits,
// with all bits set meaning not set yet.
zentor::test::RecorderShared recorder;
// The handler last given to an object in the controller's role, or null. The trunelTest callbacks
// use it from outside, so it is atomic; no reference is held on it.
std::atomic<IComponentHandler*> handlerOfController{nullptr};
// A negative value means that the shape's own latency is reported.
std::atomic<int64_t> latencyOverride{-1};

// Ids beyond the table are dropped silently, which keeps large parameter ids from writing outside
// it.
void storeValue(std::atomic<uint64_t>* values, uint32 id, double value)
{
    if (id >= uint32(zentor::test::RecorderShared::kIds))
        return;
    uint64_t bits = 0;
    // Copies the bits, not the number. A double with all bits set is a NaN, so no real parameter
    // value can be mistaken for the mark of an unset entry.
    std::memcpy(&bits, &value, sizeof bits);
    values[id].store(bits);
}

// Gives otherwise for an id outside the table and for an entry that was not set since
// resetRecorder.
double loadValue(const std::atomic<uint64_t>* values, uint32 id, double otherwise)
{
    if (id >= uint32(zentor::test::RecorderShared::kIds))
        return otherwise;
    const uint64_t bits = values[id].load();
    if (bits == ~uint64_t(0))
        return otherwise;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The state each role gives (0 component, 1 controller) when set by the
// test, and the last one each received.
struct StateScript
{
    // While false, getState makes up the role's own state; once true, result and bytes decide its
    // answer.
    bool set = false;
    std::vector<char> bytes;
    tresult result = kResultOk;
    std::vector<char> received;
    // Tells a role that received an empty state from one that received none, which received alone
    // cannot show.
    int64_t receivedCalls = 0;
};
// Index 0 is the component and 1 the controller, as stateRole() numbers them.
StateScript states[2];

// The recorder's component takes a state "GAIN" and a double as its gain,
// as a plug-in's processor takes its values from its state, and gives it
// back as its own state.
constexpr size_t kGainStateSize = 12;
// The size is checked first so that a short state is not read past its end. Longer ones pass:
// twelve bytes are needed, four letters and a double.
bool isGainState(const char* bytes, size_t size)
{
    return size >= kGainStateSize && std::memcmp(bytes, "GAIN", 4) == 0;
}
// The twelve bytes as received, given back unchanged by getState; empty until such a state
// arrived.
std::vector<char> gainState;

// ModuleEntry has to run this before the tables are used: static memory starts as zero bits, which
// would read as a real value of 0.0 and not as unset.
void resetRecorder()
{
    for (auto& value : recorder.processorValues)
        value.store(~uint64_t(0));
    for (auto& value : recorder.controllerValues)
        value.store(~uint64_t(0));
    gainState.clear();
}

// Opens, appends and closes for each line, so what was written before a fault is on disk when the
// process goes down. A line reads like "Gain ModuleEntry". Without the variable, or if the file
// cannot be opened, nothing happens.
void note(const char* what)
{
    const char* path = std::getenv("TRUNEL_VST3_TEST_JOURNAL");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s %s\n", shape().name.c_str(), what);
        std::fclose(file);
    }
}

// Keeps at most 127 characters, so the last of the 128 places stays zero and ends the text. sizeof
// names the type, not the parameter, which is a mere pointer here.
void copyName(String128 to, const std::u16string& from)
{
    std::memset(to, 0, sizeof(String128));
    for (size_t i = 0; i < from.size() && i < 127; ++i)
        to[i] = from[i];
}

constexpr InterfaceId kComponentClass = makeInterfaceId(0x54524E4C, 0x4D4F4433, 0x434F4D50, 0x30303031);
// Not listed by the factory: a host learns this id from getControllerClassId and passes it to
// createInstance.
constexpr InterfaceId kControllerClass = makeInterfaceId(0x54524E4C, 0x4D4F4433, 0x43545231, 0x30303031);

// ---- The editor's view (shape "Editor"), steered by the environment read
// at each call: TRUNEL_VST3_TEST_VIEW_SIZE "w h" (the first size, 300 200
// else), TRUNEL_VST3_TEST_VIEW_GROW "w h" (the size once attached),
// TRUNEL_VST3_TEST_VIEW_NO_X11 (refuses the platform type),
// TRUNEL_VST3_TEST_VIEW_FAULT "<call>:<how>" (that call faults: 1 a null
// write, 2 a throw). On attached: a child of the given X window in
// kViewColour when a display opens, a pipe's read end as a file handler and
// a 10 ms timer; a click in the child edits "Gain" to 0.25.

constexpr unsigned long kViewColour = 0x3366CC;

// The handler given last to an object of either role, where handlerOfController keeps the
// controller's. The view's click handling uses this one.
IComponentHandler* lastHandler = nullptr;
// Kept outside the view, so the counts can still be read once the view is deleted.
std::atomic<int64_t> viewsLive{0}, attachedCount{0}, removedCount{0}, timerTicks{0}, fdReads{0}, sizeCalls{0},
    onSizeCalls{0}, clicks{0};
// The test asks for this descriptor with the key pipe; writing to it makes the view's read end
// ready, which should lead to onFDIsSet. It is -1 while no pipe is open.
std::atomic<int> pipeWriteEnd{-1};

// Leaves both numbers alone when the variable is missing, which is why the callers set their
// defaults first and ignore the result.
bool sizeFromEnv(const char* name, int32& width, int32& height)
{
    const char* text = std::getenv(name);
    return text && std::sscanf(text, "%d %d", &width, &height) == 2;
}

// "attached:2" makes attached throw, and "attached" alone means the null write. The name has to
// end right there, at a colon or at the end of the text, so a longer name that merely begins the
// same does not match.
void faultIf(const char* call)
{
    const char* text = std::getenv("TRUNEL_VST3_TEST_VIEW_FAULT");
    if (!text)
        return;
    // No allocation: a fault abandons the frame.
    const size_t length = std::strlen(call);
    if (std::strncmp(text, call, length) == 0 && (text[length] == ':' || text[length] == 0))
        fault(text[length] == ':' ? std::atoi(text + length + 1) : 1);
}

class View;
// The view created last, for trunelTestAskResize. Not an owner.
View* liveView = nullptr;

// One object with three faces: the host holds it as IPlugView, and attached hands the other two to
// the frame's run loop. Its life follows the reference count, while X connection and pipe live
// from attached to removed, or to the destructor if removed did not come.
class View : public IPlugView, public ITimerHandler, public IEventHandler
{
public:
    // The size of 300 by 200 stands unless the variable gives another. The count of references
    // starts at 1, and that one belongs to whoever called createView.
    View()
    {
        ++viewsLive;
        width = 300;
        height = 200;
        sizeFromEnv("TRUNEL_VST3_TEST_VIEW_SIZE", width, height);
    }
    virtual ~View()
    {
        // Cleared only when it still points here, so deleting an old view does not make a newer
        // one unreachable.
        if (liveView == this)
            liveView = nullptr;
        --viewsLive;
        closeAll();
    }

    // Answers for the plain unknown and for the view. The timer and event faces are not found this
    // way; attached passes them on by cast.
    tresult queryInterface(const TUID id, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (sameId(id, FUnknown::iid.bytes) || sameId(id, IPlugView::iid.bytes))
            *obj = static_cast<IPlugView*>(this);
        if (!*obj)
            return kNoInterface;
        ++refs;
        return kResultOk;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override
    {
        // Keeps the new count in a local, because refs is gone after the delete.
        const uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    tresult isPlatformTypeSupported(FIDString type) override
    {
        faultIf("isPlatformTypeSupported");
        if (std::getenv("TRUNEL_VST3_TEST_VIEW_NO_X11"))
            return kResultFalse;
        return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
    }
    tresult attached(void* parent, FIDString) override
    {
        // Before the counter, so an attached that faults does not show up in attachedCount.
        faultIf("attached");
        ++attachedCount;
        // Changes the view's size without telling the frame; a host sees the new size when it next
        // calls getSize.
        sizeFromEnv("TRUNEL_VST3_TEST_VIEW_GROW", width, height);
        parentWindow = Window(reinterpret_cast<uintptr_t>(parent));
        // Without a display the view is attached all the same, with its pipe and timer but without
        // a window.
        if (std::getenv("DISPLAY"))
            display = XOpenDisplay(nullptr);
        if (display && parentWindow)
        {
            // Without a size of its own it fills what it is given.
            unsigned childWidth = unsigned(width), childHeight = unsigned(height);
            XWindowAttributes given{};
            if ((width <= 0 || height <= 0) && XGetWindowAttributes(display, parentWindow, &given))
                childWidth = unsigned(given.width), childHeight = unsigned(given.height);
            child =
                XCreateSimpleWindow(display, parentWindow, 0, 0, childWidth, childHeight, 0, 0, kViewColour);
            // Chosen before the window is mapped, so no click on the visible window can be missed.
            XSelectInput(display, child, ButtonPressMask);
            // A mark in its corner: the view is not of one colour.
            const Window mark = XCreateSimpleWindow(display, child, 2, 2, 6, 6, 0, 0, 0xffffff);
            XMapWindow(display, mark);
            XMapWindow(display, child);
            // Xlib keeps requests in a buffer, and nothing else here would send them soon.
            XFlush(display);
        }
        if (pipe(pipeEnds) == 0)
        {
            // onFDIsSet reads until nothing is left. On a blocking descriptor its last read would
            // wait and hold up the host's loop.
            fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
            pipeWriteEnd = pipeEnds[1];
        }
        if (frame)
        {
            void* face = nullptr;
            // A frame without a run loop is accepted; timer and descriptors then stay
            // unregistered.
            if (frame->queryInterface(IRunLoop::iid.bytes, &face) == kResultOk && face)
            {
                loop = static_cast<IRunLoop*>(face);
                // The cast picks the timer part of this object, which has an address of its own.
                // removed must use the same cast for the loop to recognise the handler.
                loop->registerTimer(static_cast<ITimerHandler*>(this), 10);
                if (pipeEnds[0] >= 0)
                    loop->registerEventHandler(static_cast<IEventHandler*>(this), pipeEnds[0]);
                // The window belongs to a connection of the view's own, so its events arrive on
                // this descriptor and not on the host's.
                if (display)
                    loop->registerEventHandler(static_cast<IEventHandler*>(this), ConnectionNumber(display));
            }
        }
        return kResultOk;
    }
    tresult removed() override
    {
        faultIf("removed");
        ++removedCount;
        if (loop)
        {
            // Unregistered before closeAll, so that the loop is not left watching descriptors that
            // are closed already.
            loop->unregisterTimer(static_cast<ITimerHandler*>(this));
            loop->unregisterEventHandler(static_cast<IEventHandler*>(this));
            // A second removed then skips the loop, and closeAll finds nothing left to close.
            loop = nullptr;
        }
        closeAll();
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultOk; }
    tresult onKeyDown(char16, int16, int16) override { return kResultOk; }
    tresult onKeyUp(char16, int16, int16) override { return kResultOk; }
    tresult getSize(ViewRect* size) override
    {
        ++sizeCalls;
        faultIf("getSize");
        if (!size)
            return kInvalidArgument;
        *size = ViewRect{0, 0, width, height};
        return kResultOk;
    }
    tresult onSize(ViewRect* newSize) override
    {
        faultIf("onSize");
        if (newSize)
        {
            // Takes the extent of the rectangle and drops its position: 10, 20, 310, 220 gives 300
            // by 200.
            width = newSize->right - newSize->left;
            height = newSize->bottom - newSize->top;
            if (display && child)
            {
                XResizeWindow(display, child, unsigned(width), unsigned(height));
                XFlush(display);
            }
        }
        // Counts calls with a null size too, though they change nothing.
        ++onSizeCalls;
        return kResultOk;
    }
    tresult onFocus(TBool) override { return kResultOk; }
    // Has to come before attached, which asks the frame for the run loop. The pointer is kept
    // without a reference.
    tresult setFrame(IPlugFrame* newFrame) override
    {
        faultIf("setFrame");
        frame = newFrame;
        return kResultOk;
    }
    tresult canResize() override { return kResultTrue; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }

    void onTimer() override
    {
        faultIf("onTimer");
        ++timerTicks;
    }
    // Serves both descriptors registered in attached and tells them apart by number: the pipe
    // counts reads, the X connection handles clicks.
    void onFDIsSet(FileDescriptor fd) override
    {
        faultIf("onFDIsSet");
        if (fd == pipeEnds[0])
        {
            char bytes[64];
            // Counts successful reads, not bytes: 100 bytes already waiting are two reads of at
            // most 64, so fdReads grows by 2.
            while (read(fd, bytes, sizeof bytes) > 0)
                ++fdReads;
            return;
        }
        // One wake-up can stand for several events, and Xlib may have taken them all into its own
        // queue, where the descriptor no longer shows them. So the queue is emptied here.
        while (display && XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress)
                ++clicks;
            if (event.type == ButtonPress && lastHandler)
            {
                // A complete edit of Gain in the order a host expects. The view stores nothing
                // itself; the value reaches the sound if the host passes it on to process.
                lastHandler->beginEdit(1);
                lastHandler->performEdit(1, 0.25);
                lastHandler->endEdit(1);
            }
        }
    }

    // Asks the frame for a new size, as a view whose content changed does.
    tresult askResize(int32 w, int32 h)
    {
        ViewRect rect{0, 0, w, h};
        return frame ? frame->resizeView(this, &rect) : kResultFalse;
    }

private:
    // Called by removed and again by the destructor. Every handle is reset after closing, so the
    // second call does nothing.
    void closeAll()
    {
        if (display)
        {
            // The small mark is a child of this window and goes with it.
            if (child)
                XDestroyWindow(display, child);
            XCloseDisplay(display);
        }
        display = nullptr;
        child = 0;
        for (int& end : pipeEnds)
        {
            if (end >= 0)
                close(end);
            end = -1;
        }
        pipeWriteEnd = -1;
    }

    int32 width = 0, height = 0;
    IPlugFrame* frame = nullptr;
    IRunLoop* loop = nullptr;
    Display* display = nullptr;
    Window parentWindow = 0, child = 0;
    int pipeEnds[2] = {-1, -1};
    std::atomic<uint32> refs{1};
};

// The component, the processor and (one object, or a second of the
// controller's role) the controller with its mapping and units.
class Plug : public IComponent,
             public IAudioProcessor,
             public IEditController,
             public IMidiMapping,
             public IUnitInfo,
             public IConnectionPoint
{
public:
    // The role is fixed here for the object's life. References start at 1, and liveObjects lets a
    // test see whether a host let go of everything.
    explicit Plug(bool component) : isComponent(component) { ++liveObjects; }

    const char* role() const { return isComponent ? "component" : "controller"; }

    // What is answered depends on role and shape: component and processor for the component,
    // controller, mapping and units for the controlling object. A reference is added only when a
    // pointer is handed out.
    tresult queryInterface(const TUID id, void** obj) override
    {
        count();
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        const Shape& s = shape();
        const bool controls = !isComponent || s.single;
        // Both roles go through the IComponent base, so the unknown of one object has the same
        // address each time, as comparing identities requires. The cast also settles which of
        // several FUnknown bases is meant.
        if (sameId(id, FUnknown::iid.bytes) || sameId(id, IPluginBase::iid.bytes))
            *obj = static_cast<IComponent*>(this);
        else if (isComponent && sameId(id, IComponent::iid.bytes))
            *obj = static_cast<IComponent*>(this);
        else if (isComponent && sameId(id, IAudioProcessor::iid.bytes))
        {
            if (s.failure == kNoProcessor)
                return kNoInterface;
            // Success with the pointer still null, and no reference added.
            if (s.failure == kNullProcessor)
                return kResultOk;
            *obj = static_cast<IAudioProcessor*>(this);
        }
        else if (controls && sameId(id, IEditController::iid.bytes))
            *obj = static_cast<IEditController*>(this);
        else if (controls && s.midiMapping && sameId(id, IMidiMapping::iid.bytes))
            *obj = static_cast<IMidiMapping*>(this);
        else if (controls && s.unitInfo && sameId(id, IUnitInfo::iid.bytes))
            *obj = static_cast<IUnitInfo*>(this);
        else if (s.connection && sameId(id, IConnectionPoint::iid.bytes))
            *obj = static_cast<IConnectionPoint*>(this);
        if (!*obj)
            return kNoInterface;
        ++refs;
        return kResultOk;
    }
    uint32 addRef() override
    {
        count();
        return ++refs;
    }
    uint32 release() override
    {
        count();
        const uint32 left = --refs;
        if (left == 0)
        {
            // Written before the delete, since the line depends on the object's role.
            note(isComponent ? "component deleted" : "controller deleted");
            --liveObjects;
            delete this;
        }
        return left;
    }
    tresult initialize(FUnknown* context) override
    {
        count();
        note(isComponent ? "component initialize" : "controller initialize");
        // A host has to pass itself as context; null is refused before the failing shapes are
        // looked at.
        if (!context)
            return kInvalidArgument;
        const Failure failure = shape().failure;
        if ((isComponent && failure == kComponentInitFails) ||
            (!isComponent && failure == kControllerInitFails))
            return kResultFalse;
        return kResultOk;
    }
    tresult terminate() override
    {
        count();
        note(isComponent ? "component terminate" : "controller terminate");
        return kResultOk;
    }

    // IComponent
    tresult getControllerClassId(TUID classId) override
    {
        count();
        if (shape().failure == kNoController)
            return kNotImplemented;
        std::memcpy(classId, kControllerClass.bytes, 16);
        return kResultOk;
    }
    tresult setIoMode(IoMode) override
    {
        count();
        return kResultOk;
    }
    // The result is not null: whatever is not audio counts as events, and whatever is not an input
    // counts as an output.
    const std::vector<Bus>* buses(MediaType type, BusDirection dir) const
    {
        const Shape& s = shape();
        if (type == kAudio)
            return dir == kInput ? &s.audioIn : &s.audioOut;
        return dir == kInput ? &s.eventIn : &s.eventOut;
    }
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        count();
        return int32(buses(type, dir)->size());
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        count();
        const std::vector<Bus>& list = *buses(type, dir);
        // A bus marked as failing is refused just like an index out of range.
        if (index < 0 || size_t(index) >= list.size() || list[size_t(index)].fails)
            return kInvalidArgument;
        const Bus& b = list[size_t(index)];
        bus.mediaType = type;
        bus.direction = dir;
        bus.channelCount = b.channels;
        copyName(bus.name, b.name);
        bus.busType = b.type;
        bus.flags = b.flags;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override
    {
        count();
        return kNotImplemented;
    }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool) override
    {
        count();
        char line[64];
        // The line holds type, direction and index, but not whether the bus was switched on or
        // off.
        std::snprintf(line, sizeof line, "activateBus %d %d %d", type, dir, index);
        note(line);
        return kResultOk;
    }
    tresult setActive(TBool state) override
    {
        count();
        // Before the journal line, so a call that faults here leaves no trace in the journal.
        faultOn("setActive");
        note(state ? "setActive 1" : "setActive 0");
        return kResultOk;
    }
    // Under the shape Single the one object counts as the component, so its controller states end
    // up in role 0 as well.
    int stateRole() const { return isComponent ? 0 : 1; }
    // One method serves the component's interface and the controller's, and the role decides which
    // script takes the bytes. The earlier state is replaced, not added to.
    tresult setState(IBStream* state) override
    {
        count();
        faultOn("setState");
        StateScript& script = states[stateRole()];
        script.received.clear();
        ++script.receivedCalls;
        char bytes[4096];
        int32 read = 0;
        // Reads pieces of up to 4096 bytes until the stream fails or gives nothing. A null stream
        // counts as an empty state.
        while (state && state->read(bytes, sizeof bytes, &read) == kResultOk && read > 0)
            script.received.insert(script.received.end(), bytes, bytes + read);
        char line[64];
        std::snprintf(line, sizeof line, "%s setState %zu", stateRole() == 0 ? "component" : "controller",
                      script.received.size());
        note(line);
        if (isComponent && shape().recorder && isGainState(script.received.data(), script.received.size()))
        {
            double value = 0.0;
            // The double starts at byte 4, so it is copied out and not read through a pointer that
            // may be misaligned.
            std::memcpy(&value, script.received.data() + 4, sizeof value);
            storeValue(recorder.processorValues, 1, value);
            gainState.assign(script.received.begin(), script.received.begin() + long(kGainStateSize));
        }
        // A controller state of eight bytes or more holds the value of
        // parameter 1; so does the gain stage's component state.
        if ((!isComponent || shape().gainStage) && script.received.size() >= 8)
        {
            double value = 0.0;
            std::memcpy(&value, script.received.data(), sizeof value);
            // Component and controller keep separate tables, so a test can tell which of the two
            // received a value.
            storeValue(isComponent ? recorder.processorValues : recorder.controllerValues, 1, value);
        }
        return kResultOk;
    }
    // The first source that applies wins: the test's script, nothing for a controller, the gain
    // state received earlier, the gain as a plain double, and last a fixed four-byte state. A
    // write that falls short is answered with kResultFalse.
    tresult getState(IBStream* state) override
    {
        count();
        faultOn("getState");
        const StateScript& script = states[stateRole()];
        if (script.set)
        {
            // A scripted failure is returned without touching the stream.
            if (script.result != kResultOk)
                return script.result;
            int32 written = 0;
            if (!script.bytes.empty() && (!state ||
                                          state->write(const_cast<char*>(script.bytes.data()),
                                                       int32(script.bytes.size()), &written) != kResultOk ||
                                          written != int32(script.bytes.size())))
                return kResultFalse;
            return kResultOk;
        }
        // A controller without a script succeeds and writes nothing, which is a valid empty state.
        if (!isComponent)
            return kResultOk;
        if (!gainState.empty())
        {
            int32 written = 0;
            return state && state->write(gainState.data(), int32(gainState.size()), &written) == kResultOk &&
                           written == int32(gainState.size())
                       ? kResultOk
                       : kResultFalse;
        }
        if (shape().biquad || shape().gainStage)
        {
            // Its value of "Gain", as the controller's setComponentState reads it.
            const double value = shape().gainStage ? loadValue(recorder.processorValues, 1, 0.5)
                                                   : loadValue(recorder.controllerValues, 1, 0.5);
            int32 written = 0;
            return state && state->write(const_cast<double*>(&value), 8, &written) == kResultOk &&
                           written == 8
                       ? kResultOk
                       : kResultFalse;
        }
        char bytes[4] = {'T', 'R', 'N', 'L'};
        int32 written = 0;
        return state && state->write(bytes, 4, &written) == kResultOk && written == 4 ? kResultOk
                                                                                      : kResultFalse;
    }

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
    {
        count();
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement&) override
    {
        count();
        return kResultFalse;
    }
    // Accepting 32-bit samples alone is what lets the processing methods use channelBuffers32
    // without asking.
    tresult canProcessSampleSize(int32 size) override
    {
        count();
        return size == kSample32 ? kResultOk : kResultFalse;
    }
    uint32 getLatencySamples() override
    {
        count();
        // Read once, so the test and the return value see the same number even if it is changed
        // meanwhile.
        const int64_t over = latencyOverride.load();
        if (over >= 0)
            return uint32(over);
        return shape().latency;
    }
    tresult setupProcessing(ProcessSetup& setup) override
    {
        count();
        faultOn("setupProcessing");
        char line[96];
        // With 512 samples at 48 kHz the line ends in "512 48000".
        std::snprintf(line, sizeof line, "setupProcessing %d %d %d %g", setup.processMode,
                      setup.symbolicSampleSize, setup.maxSamplesPerBlock, setup.sampleRate);
        note(line);
        return kResultOk;
    }
    tresult setProcessing(TBool state) override
    {
        count();
        faultOn("setProcessing");
        // Noted for the recorder alone; the journals of other shapes do not show this call.
        if (shape().recorder)
            note(state ? "setProcessing 1" : "setProcessing 0");
        return kResultOk;
    }
    // Runs the fault and hang checks first, then the one kind of processing the shape has. Shapes
    // without any of the three leave the output buffers as they came.
    tresult process(ProcessData& data) override
    {
        count();
        faultOn("process");
        // fetch_add gives the old count, so 1 is added to number the calls from 1, as the
        // environment variables do.
        const int64_t processCall = processCalls.fetch_add(1) + 1;
        if (processCall == threadFaultAfter && shape().name == "ThreadFault")
            startFaultingThread();
        if (shape().name == "ProcessHang")
            hangWhileHeld(processCall);
        if (shape().recorder)
            record(data);
        else if (shape().biquad)
            filter(data);
        else if (shape().gainStage)
            amplify(data);
        return kResultOk;
    }
    // Takes the last point of each queue for parameter 1 and uses it for the whole block: with 0.2
    // at sample 0 and 0.8 at sample 100, all samples are multiplied by 0.8. The value is kept for
    // later blocks and for getState.
    void amplify(ProcessData& data)
    {
        if (IParameterChanges* changes = data.inputParameterChanges)
            for (int32 i = 0; i < changes->getParameterCount(); ++i)
            {
                IParamValueQueue* queue = changes->getParameterData(i);
                int32 offset = 0;
                double value = 0.0;
                if (queue && queue->getParameterId() == 1 && queue->getPointCount() > 0 &&
                    queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
                    storeValue(recorder.processorValues, 1, value);
            }
        const float gain = float(loadValue(recorder.processorValues, 1, 0.5));
        // After the parameters, so a call without buses can still change the gain.
        if (data.numInputs < 1 || data.numOutputs < 1)
            return;
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
        {
            // An output channel with no matching input is filled with silence, so no old data
            // stays in it.
            const float* in = c < data.inputs[0].numChannels ? data.inputs[0].channelBuffers32[c] : nullptr;
            float* out = data.outputs[0].channelBuffers32[c];
            for (int32 f = 0; f < data.numSamples; ++f)
                out[f] = in ? in[f] * gain : 0.0f;
        }
    }
    // A fixed low pass (about 1 kHz at 48 kHz), direct form I.
    void filter(ProcessData& data)
    {
        // The coefficients sum to a gain of 1 for a constant signal: b0 + b1 + b2 = 0.015664, and
        // 1 + a1 + a2 = 0.015664 as well.
        static constexpr double b0 = 0.0039160, b1 = 0.0078320, b2 = 0.0039160, a1 = -1.8153396,
                                a2 = 0.8310036;
        if (data.numInputs < 1 || data.numOutputs < 1)
            return;
        // Two channels at most, because history has two rows; further output channels are not
        // written.
        for (int32 c = 0; c < 2 && c < data.inputs[0].numChannels && c < data.outputs[0].numChannels; ++c)
        {
            const float* in = data.inputs[0].channelBuffers32[c];
            float* out = data.outputs[0].channelBuffers32[c];
            // Holds the last two inputs and then the last two outputs. It is a member, so the
            // filter runs on smoothly from block to block.
            double* z = history[c];
            for (int32 f = 0; f < data.numSamples; ++f)
            {
                const double x = in[f];
                const double y = b0 * x + b1 * z[0] + b2 * z[1] - a1 * z[2] - a2 * z[3];
                // The older value is moved on before the newer one overwrites it. The output is
                // kept as a double, so rounding to float does not feed back.
                z[1] = z[0];
                z[0] = x;
                z[3] = z[2];
                z[2] = y;
                out[f] = float(y);
            }
        }
    }
    // Copies what the host passed into the shared record, plays the main input times the gain, and
    // sends the test's events and changes back. The block counter goes up last, as the sign that
    // the record is complete.
    void record(ProcessData& data)
    {
        using zentor::test::RecorderShared;
        RecorderShared& r = recorder;
        r.numSamples = data.numSamples;
        r.processMode = data.processMode;
        r.numInputs = data.numInputs;
        r.numOutputs = data.numOutputs;
        // Without a context the record keeps the one from an earlier block.
        if (data.processContext)
            r.context = *data.processContext;
        // The full number is stored even when it is larger than the room; the loop keeps the first
        // kEvents of them.
        r.eventCount = data.inputEvents ? data.inputEvents->getEventCount() : 0;
        for (int32 i = 0; i < r.eventCount && i < RecorderShared::kEvents; ++i)
            data.inputEvents->getEvent(i, r.events[i]);
        r.changeCount = data.inputParameterChanges ? data.inputParameterChanges->getParameterCount() : 0;
        double gain = loadValue(r.processorValues, 1, 1.0);
        for (int32 i = 0; i < r.changeCount; ++i)
        {
            IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
            if (!queue)
                continue;
            zentor::test::RecordedChange change{};
            change.id = queue->getParameterId();
            change.points = queue->getPointCount();
            // Every point is stored, so the last one remains as the value and as the gain of the
            // whole block, whatever its offset.
            for (int32 p = 0; p < change.points; ++p)
            {
                int32 offset = 0;
                double value = 0.0;
                queue->getPoint(p, offset, value);
                // Room for eight points; further ones still count in points and still change the
                // value.
                if (p < 8)
                    change.offsets[p] = offset, change.values[p] = value;
                storeValue(r.processorValues, change.id, value);
                if (change.id == 1)
                    gain = value;
            }
            if (i < RecorderShared::kChanges)
                r.changes[i] = change;
        }
        // Runs on across the buses: a stereo main bus fills 0 and 1, and a mono side bus follows
        // as 2. Entries without a channel keep what they held.
        int32 channel = 0;
        for (int32 b = 0; b < data.numInputs; ++b)
            for (int32 c = 0; c < data.inputs[b].numChannels; ++c, ++channel)
                if (channel < 4)
                    r.firstInputs[channel] =
                        data.numSamples > 0 ? data.inputs[b].channelBuffers32[c][0] : 0.0f;
        // The outputs: the main input times the gain.
        for (int32 b = 0; b < data.numOutputs; ++b)
            for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
            {
                float* out = data.outputs[b].channelBuffers32[c];
                // Each output bus gets the main input, and channels it does not have are silent.
                const float* in = data.numInputs > 0 && c < data.inputs[0].numChannels
                                      ? data.inputs[0].channelBuffers32[c]
                                      : nullptr;
                for (int32 f = 0; f < data.numSamples; ++f)
                    out[f] = in ? in[f] * float(gain) : 0.0f;
            }
        // The count is not reset here, so the same events go out with every block until the test
        // changes it.
        for (int32 i = 0; i < r.outEventCount && data.outputEvents; ++i)
            data.outputEvents->addEvent(r.outEvents[i]);
        for (int32 i = 0; i < r.outChangeCount && data.outputParameterChanges; ++i)
        {
            int32 index = 0;
            IParamValueQueue* queue =
                data.outputParameterChanges->addParameterData(r.outChanges[i].id, index);
            // The host may refuse a queue by returning null; the loop is then skipped.
            for (int32 p = 0; queue && p < r.outChanges[i].points; ++p)
                queue->addPoint(r.outChanges[i].offsets[p], r.outChanges[i].values[p], index);
        }
        // An atomic step after all the writes: a reader that sees the new number also sees the
        // plain fields stored before it.
        r.blocks.fetch_add(1);
    }
    uint32 getTailSamples() override
    {
        count();
        return kNoTail;
    }

    // IEditController
    tresult setComponentState(IBStream* state) override
    {
        count();
        faultOn("setComponentState");
        // Room for the longer form. The first read takes eight bytes: for a gain state these are
        // the letters and half of the double, and the next read adds the other half.
        char bytes[kGainStateSize] = {};
        int32 read = 0;
        if (state)
            state->read(bytes, 8, &read);
        // A gain state: the value after its four letters.
        if (read == 8 && std::memcmp(bytes, "GAIN", 4) == 0 && state &&
            state->read(bytes + 8, 4, &read) == kResultOk && read == 4)
        {
            // Moves the double from byte 4 to the front, so both forms end alike. Source and
            // target overlap, which memmove allows and memcpy does not.
            std::memmove(bytes, bytes + 4, 8);
            read = 8;
        }
        // Eight bytes or more: the first eight hold the value of parameter 1.
        if (read == 8)
        {
            double value = 0.0;
            std::memcpy(&value, bytes, sizeof value);
            storeValue(recorder.controllerValues, 1, value);
        }
        char line[64];
        // The component's fixed state shows as "setComponentState 4 TRNL"; %.4s stops after four
        // bytes, so the text needs no ending zero.
        std::snprintf(line, sizeof line, "setComponentState %d %.4s", read, bytes);
        note(line);
        return kResultOk;
    }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        count();
        const std::vector<Param>& list = shape().params;
        if (index < 0 || size_t(index) >= list.size() || list[size_t(index)].fails)
            return kInvalidArgument;
        const Param& p = list[size_t(index)];
        info.id = p.id;
        copyName(info.title, p.title);
        copyName(info.shortTitle, p.title);
        copyName(info.units, p.units);
        info.stepCount = p.steps;
        info.defaultNormalizedValue = p.defaultValue;
        info.unitId = p.unit;
        info.flags = p.flags;
        return kResultOk;
    }
    int32 getParameterCount() override
    {
        count();
        return int32(shape().params.size());
    }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override
    {
        count();
        return kResultFalse;
    }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override
    {
        count();
        return kResultFalse;
    }
    // Plain and normalized values are the same in this plug-in.
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override
    {
        count();
        return value;
    }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override
    {
        count();
        return value;
    }
    ParamValue getParamNormalized(ParamID id) override
    {
        count();
        faultOn("getParamNormalized");
        return loadValue(recorder.controllerValues, id, 0.0);
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        count();
        faultOn("setParamNormalized");
        // Reaches the controller's table alone; the processor gets a new value through the
        // parameter changes of a block.
        storeValue(recorder.controllerValues, id, value);
        return kResultOk;
    }
    // Remembers the handler and calls it back at once, so the host must be ready for calls before
    // this method returns.
    tresult setComponentHandler(IComponentHandler* handler) override
    {
        count();
        lastHandler = handler;
        if (!isComponent || shape().single)
            handlerOfController.store(handler);
        if (handler)
        {
            // The faces are the host's: every one of them answers.
            void* face = nullptr;
            // Stops at the first refusal, so after a missing face the later calls are not made.
            const bool all = handler->queryInterface(IComponentHandler2::iid.bytes, &face) == kResultOk &&
                             handler->queryInterface(IUnitHandler::iid.bytes, &face) == kResultOk &&
                             handler->beginEdit(1) == kResultOk && handler->restartComponent(0) == kResultOk;
            note(all ? "setComponentHandler set" : "setComponentHandler set, faces missing");
        }
        else
            note("setComponentHandler null");
        // Only a real handler is refused; taking it back with null succeeds even in that shape.
        // The refused handler has still been remembered above.
        return handler && shape().failure == kHandlerFails ? kResultFalse : kResultOk;
    }
    // Gives a view to the two editor shapes, and only for the name "editor". The caller owns the
    // first reference, while liveView just remembers the address.
    IPlugView* createView(FIDString name) override
    {
        count();
        const std::string& own = shape().name;
        if ((own != "Editor" && own != "EditorFault") || !name || std::strcmp(name, "editor") != 0)
            return nullptr;
        faultIf("createView");
        liveView = new View;
        return liveView;
    }

    // IMidiMapping
    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber number,
                                        ParamID& id) override
    {
        count();
        const Shape& s = shape();
        if (s.mapEverything)
        {
            // Bus 2, channel 3, controller 7 gives 2 * 100000 + 3 * 1000 + 7 = 203007.
            id = ParamID(busIndex * 100000 + channel * 1000 + number);
            return kResultOk;
        }
        for (const Assignment& a : s.assignments)
            if (a.bus == busIndex && a.channel == channel && a.controller == number)
            {
                id = a.parameter;
                return kResultOk;
            }
        return kResultFalse;
    }

    // IUnitInfo
    int32 getUnitCount() override
    {
        count();
        return int32(shape().units.size());
    }
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override
    {
        count();
        const std::vector<Unit>& list = shape().units;
        if (unitIndex < 0 || size_t(unitIndex) >= list.size() || list[size_t(unitIndex)].fails)
            return kInvalidArgument;
        const Unit& u = list[size_t(unitIndex)];
        info.id = u.id;
        info.parentUnitId = u.parent;
        copyName(info.name, u.name);
        info.programListId = u.list;
        return kResultOk;
    }
    int32 getProgramListCount() override
    {
        count();
        return int32(shape().lists.size());
    }
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override
    {
        count();
        const std::vector<ProgramList>& lists = shape().lists;
        if (listIndex < 0 || size_t(listIndex) >= lists.size() || lists[size_t(listIndex)].names.empty())
            return kResultFalse;
        info.id = lists[size_t(listIndex)].id;
        copyName(info.name, u"List");
        info.programCount = int32(lists[size_t(listIndex)].names.size());
        return kResultOk;
    }
    // Searches by the list's id, whatever its position, and refuses a program index outside the
    // names.
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override
    {
        count();
        for (const ProgramList& list : shape().lists)
            if (list.id == listId && programIndex >= 0 && size_t(programIndex) < list.names.size())
            {
                copyName(name, list.names[size_t(programIndex)]);
                return kResultOk;
            }
        return kResultFalse;
    }
    tresult getProgramInfo(ProgramListID, int32, CString, String128) override
    {
        count();
        return kResultFalse;
    }
    tresult hasProgramPitchNames(ProgramListID, int32) override
    {
        count();
        return kResultFalse;
    }
    tresult getProgramPitchName(ProgramListID, int32, int16, String128) override
    {
        count();
        return kResultFalse;
    }
    UnitID getSelectedUnit() override
    {
        count();
        return 0;
    }
    tresult selectUnit(UnitID) override
    {
        count();
        return kResultOk;
    }
    tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                         UnitID& unitId) override
    {
        count();
        // Only event inputs have units here.
        if (type != kEvent || dir != kInput)
            return kResultFalse;
        for (const UnitOfBus& u : shape().unitsOfBuses)
            if (u.bus == busIndex && u.channel == channel)
            {
                unitId = u.unit;
                return kResultOk;
            }
        return kResultFalse;
    }
    tresult setUnitProgramData(int32, int32, IBStream*) override
    {
        count();
        return kResultFalse;
    }

    // IConnectionPoint
    tresult connect(IConnectionPoint* other) override
    {
        count();
        note(isComponent ? "component connect" : "controller connect");
        return other ? kResultOk : kInvalidArgument;
    }
    tresult disconnect(IConnectionPoint*) override
    {
        count();
        note(isComponent ? "component disconnect" : "controller disconnect");
        return kResultOk;
    }
    tresult notify(IMessage*) override
    {
        count();
        return kResultOk;
    }

    virtual ~Plug() = default;

private:
    const bool isComponent;
    std::atomic<uint32> refs{1};
    // Two past inputs and two past outputs for each of two channels, zero when the object is made.
    double history[2][4] = {};
};

// Hands out the plug-in's objects. It is one static object that is not counted: addRef and release
// give a fixed 1, and the journal shows when the host releases it.
class Factory : public IPluginFactory
{
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        count();
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override
    {
        count();
        return 1;
    }
    uint32 release() override
    {
        count();
        note("factory release");
        return 1;
    }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        count();
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::strcpy(info->vendor, "Test Vendor");
        return kResultOk;
    }
    int32 countClasses() override
    {
        count();
        // The component alone; the controller's class can be created but is not announced.
        return 1;
    }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        count();
        if (index != 0 || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, kComponentClass.bytes, 16);
        info->cardinality = kManyInstances;
        std::strcpy(info->category, kVstAudioEffectClass);
        // One byte less than the room, so the zero set by memset ends even a name that is cut.
        std::strncpy(info->name, shape().name.c_str(), sizeof info->name - 1);
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        count();
        if (!obj || !cid || !iid)
            return kInvalidArgument;
        *obj = nullptr;
        const Shape& s = shape();
        bool component = sameId(cid, kComponentClass.bytes);
        if (component && s.failure == kNoComponent)
            return kResultFalse;
        if (!component && !sameId(cid, kControllerClass.bytes))
            return kResultFalse;
        if (!component && s.failure == kNoController)
            return kResultFalse;
        // Starts with one reference. A successful queryInterface adds the caller's, and the
        // release below takes the first one away, which leaves exactly one. If the interface is
        // refused, that release deletes the object and the refusal is returned.
        auto* plug = new Plug(component);
        const tresult result = plug->queryInterface(iid, obj);
        plug->release();
        return result;
    }
};

Factory factory;

} // namespace

extern "C"
{
    // Reads the settings before count(), so a fault at call 1 strikes in this very function. The
    // value tables are marked as unset on each entry; the call counter goes on.
    __attribute__((visibility("default"))) bool ModuleEntry(void*)
    {
        if (const char* at = std::getenv("TRUNEL_VST3_TEST_FAULT_AT"))
            faultAt = std::atoll(at);
        if (const char* how = std::getenv("TRUNEL_VST3_TEST_FAULT_HOW"))
            faultHow = std::atoi(how);
        if (const char* after = std::getenv("TRUNEL_VST3_TEST_THREAD_FAULT_AFTER"))
            threadFaultAfter = std::atoll(after);
        if (const char* after = std::getenv("TRUNEL_VST3_TEST_HANG_AFTER"))
            hangAfter = std::atoll(after);
        count();
        resetRecorder();
        note("ModuleEntry");
        return true;
    }

    __attribute__((visibility("default"))) bool ModuleExit()
    {
        count();
        note("ModuleExit");
        return true;
    }

#ifndef TEST_NO_FACTORY_EXPORT
    // Left out of the build when TEST_NO_FACTORY_EXPORT is defined, which gives a library whose
    // factory cannot be looked up.
    __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
    {
        count();
        note("GetPluginFactory");
        return shape().failure == kNullFactory ? nullptr : &factory;
    }
#endif

    __attribute__((visibility("default"))) zentor::test::RecorderShared* trunelTestRecorder()
    {
        return &recorder;
    }

    // The controller's callbacks, as its editor would make them; kResultFalse without a handler.
    __attribute__((visibility("default"))) tresult trunelTestPerformEdit(uint32 id, double value)
    {
        IComponentHandler* handler = handlerOfController.load();
        return handler ? handler->performEdit(id, value) : kResultFalse;
    }
    __attribute__((visibility("default"))) tresult trunelTestRestart(int32 flags)
    {
        IComponentHandler* handler = handlerOfController.load();
        return handler ? handler->restartComponent(flags) : kResultFalse;
    }
    __attribute__((visibility("default"))) tresult trunelTestSetDirty(bool state)
    {
        IComponentHandler* handler = handlerOfController.load();
        void* face = nullptr;
        // setDirty belongs to a second interface of the handler, so it has to be asked for first.
        if (!handler || handler->queryInterface(IComponentHandler2::iid.bytes, &face) != kResultOk)
            return kResultFalse;
        return static_cast<IComponentHandler2*>(face)->setDirty(state);
    }
    __attribute__((visibility("default"))) tresult trunelTestQueryHandler(const char* iid)
    {
        IComponentHandler* handler = handlerOfController.load();
        // Starts as something other than null, so a null afterwards was written by the handler.
        // Success together with null is turned into kInternalError.
        void* face = reinterpret_cast<void*>(1);
        if (!handler)
            return kInternalError;
        const tresult result = handler->queryInterface(iid, &face);
        return face ? result : (result == kResultOk ? kInternalError : result);
    }
    __attribute__((visibility("default"))) void trunelTestSetLatency(uint32 latency)
    {
        // An unsigned latency cannot become negative here, so from now on the override holds, even
        // for 0.
        latencyOverride.store(int64_t(latency));
    }
    // The next getState of the role: result, and the bytes when it is kResultOk.
    __attribute__((visibility("default"))) void trunelTestSetState(int role, const char* bytes, int64_t size,
                                                                   tresult result)
    {
        StateScript& script = states[role & 1];
        // Stays set: the script answers each later getState of the role until another one replaces
        // it.
        script.set = true;
        script.bytes.assign(bytes, bytes + size);
        script.result = result;
    }
    // The last state the role received: its size (-1: none), copied up to room.
    __attribute__((visibility("default"))) int64_t trunelTestReceivedState(int role, char* buffer,
                                                                           int64_t room)
    {
        const StateScript& script = states[role & 1];
        if (script.receivedCalls == 0)
            return -1;
        const int64_t size = int64_t(script.received.size());
        // The return value is the full size even if less was copied, so a caller can see that its
        // buffer was too small. A null buffer just asks for the size.
        if (buffer)
            std::memcpy(buffer, script.received.data(), size_t(std::min(size, room)));
        return size;
    }
    __attribute__((visibility("default"))) void trunelTestFaultInThread()
    {
        startFaultingThread();
    }

    __attribute__((visibility("default"))) void trunelTestHoldProcess(int hold)
    {
        holdProcess.store(hold);
    }

    __attribute__((visibility("default"))) void trunelTestFaultCall(const char* call, int how)
    {
        // The name is written before how is stored, so the call is armed once its name is
        // complete. At most 63 characters are kept, and a null name becomes empty and matches
        // nothing.
        std::snprintf(faultCallName, sizeof faultCallName, "%s", call ? call : "");
        faultCallHow.store(how);
    }

    // "calls" (every call so far), "live" (plug-in objects not yet deleted); -1 else.
    __attribute__((visibility("default"))) int64_t trunelTestValue(const char* key)
    {
        // The key must not be null. Most keys give counters or states, but pipe gives a
        // descriptor, for which -1 means that none is open.
        const std::string name(key);
        if (name == "calls")
            return calls.load();
        if (name == "live")
            return liveObjects.load();
        if (name == "views")
            return viewsLive.load();
        if (name == "attached")
            return attachedCount.load();
        if (name == "removed")
            return removedCount.load();
        if (name == "ticks")
            return timerTicks.load();
        if (name == "fdReads")
            return fdReads.load();
        if (name == "clicks")
            return clicks.load();
        if (name == "onSize")
            return onSizeCalls.load();
        if (name == "pipe")
            return pipeWriteEnd.load();
        if (name == "ownThread")
            return ownThreadState.load();
        if (name == "hanging")
            return processHanging.load();
        return -1;
    }
}

// The live view asks its frame for the size; -1 without a view.
extern "C" __attribute__((visibility("default"))) int32 trunelTestAskResize(int32 width, int32 height)
{
    // With a view the result is the frame's own answer, or kResultFalse if the view has no frame.
    return viewsLive.load() > 0 && liveView ? liveView->askResize(width, height) : -1;
}
