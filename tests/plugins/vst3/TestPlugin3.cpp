// The VST 3 test bundles: one source, built into a bundle per behaviour
// (TEST_PLUGIN_KIND, tests.cmake). Each counts the calls of its entry
// points, read by the tests through the exports at the end after they
// opened the loaded library again (dlopen RTLD_NOLOAD), and appends a line
// per entry-point call to the journal file named by
// TRUNEL_VST3_TEST_JOURNAL, which outlives the library's unloading.

#include "plugins/vst3/Vst3Abi.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// Macros and not an enum, because the #if lines below compare them in the preprocessor, where an
// enumerator would be an unknown name and count as 0.
#define KIND_EFFECT 1
#define KIND_ENTRY_FALSE 2
#define KIND_NO_ENTRY 3
#define KIND_ENTRY_NULL_WRITE 4
#define KIND_ENTRY_THROW 5
#define KIND_ENTRY_DIVIDE 6
#define KIND_EXIT_NULL_WRITE 7
#define KIND_EXIT_THROW 8
#define KIND_EXIT_DIVIDE 9
#define KIND_FACTORY_NULL_WRITE 10
#define KIND_FACTORY_THROW 11
#define KIND_FACTORY_DIVIDE 12
#define KIND_MESSENGER 13

#ifndef TEST_PLUGIN_KIND
#error "TEST_PLUGIN_KIND names the behaviour"
#endif

using namespace zentor::vst3;

namespace
{

std::atomic<int> entryCalls{0};
std::atomic<int> exitCalls{0};
std::atomic<int> factoryCalls{0};
std::atomic<void*> entryHandle{nullptr};
// One pointer for the whole library, kept without a reference of its own. It is set by initialize
// and cleared by terminate, so the messenger can only run between the two.
FUnknown* hostContext = nullptr;

// What the processor read through the carriers in its last block.
std::atomic<int64_t> lastChecksum{0};

// One line, the bundle's name first.
void note(const char* what)
{
    // Looked up on every call; without the variable nothing is written and the entry points work
    // as usual.
    const char* path = std::getenv("TRUNEL_VST3_TEST_JOURNAL");
    if (!path)
        return;
    // Opened for appending and closed again for each line, so the line has left the stdio buffer
    // before a fault that follows the note can end the call.
    if (FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s %s\n", TEST_BUNDLE_NAME, what);
        std::fclose(file);
    }
}

// Volatile twice: on the pointer, so the compiler must load it and cannot assume it is null, and
// on the target, so the write is not dropped.
volatile int* volatile nowhere = nullptr;
// Both operands of the division are volatile, so it is carried out at run time and not folded or
// removed.
volatile int zero = 0;
volatile int numerator = 1;

// 1 a null write, 2 a throw, 3 an integer division by zero.
[[maybe_unused]] __attribute__((no_sanitize("undefined"), noinline)) void fault(int how)
{
    // The undefined-behaviour checker is switched off for this function, as it would report the
    // null write or the division itself before the real fault. Any other number does nothing.
    if (how == 1)
        *nowhere = 1;
    else if (how == 2)
        throw std::runtime_error("the test bundle refuses");
    else if (how == 3)
        zero = numerator / zero;
}

// getClassInfo hands this id out and createInstance demands it back, so both must read the same
// constant.
constexpr InterfaceId kProcessorClass = makeInterfaceId(0x54524E4C, 0x56535433, 0x45464645, 0x43543031);

template <class Answer> tresult answer(const TUID queried, void** obj, Answer&& pick)
{
    // The shared body of both queryInterface methods. pick returns the face for a known id, with
    // any reference already taken, or null. A null result is also stored in *obj, so a refused
    // caller holds no stale pointer.
    if (!obj)
        return kInvalidArgument;
    *obj = pick(queried);
    return *obj ? kResultOk : kNoInterface;
}

// The effect's component and processor in one object. Its process reads
// every point and event through the interfaces into a checksum.
class Processor : public IComponent, public IAudioProcessor
{
public:
    tresult queryInterface(const TUID queried, void** obj) override
    {
        return answer(queried, obj,
                      [this](const TUID id) -> void*
                      {
                          // FUnknown is a base of both interfaces, so the cast has to name one.
                          // Going through IComponent each time gives every FUnknown query the same
                          // address, which is how hosts compare objects for identity.
                          if (sameId(id, FUnknown::iid.bytes) || sameId(id, IPluginBase::iid.bytes) ||
                              sameId(id, IComponent::iid.bytes))
                              return addRefAnd(static_cast<IComponent*>(this));
                          // The cast moves the pointer to the second base. Handing out the
                          // unadjusted address would make the caller use the component's function
                          // table for processor calls.
                          if (sameId(id, IAudioProcessor::iid.bytes))
                              return addRefAnd(static_cast<IAudioProcessor*>(this));
                          return nullptr;
                      });
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override
    {
        // Kept in a local because refs is gone once the object has deleted itself.
        const uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    tresult initialize(FUnknown* context) override
    {
        hostContext = context;
        return kResultOk;
    }
    tresult terminate() override
    {
        hostContext = nullptr;
        return kResultOk;
    }
    tresult getControllerClassId(TUID) override { return kNotImplemented; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    // There are no buses, so getBusInfo has no valid index and refuses each one.
    int32 getBusCount(MediaType, BusDirection) override { return 0; }
    tresult getBusInfo(MediaType, BusDirection, int32, BusInfo&) override { return kInvalidArgument; }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    tresult setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
    {
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement&) override { return kResultFalse; }
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }
    // Audio buffers are left alone; only the checksum is produced. Parameter 7 with one point at
    // offset 3 and value 0.5 adds 7 + 3 + 500 = 510. A note-on at offset 10 with pitch 60 and
    // velocity 0.5 adds 10 + 60 + 50 = 120, giving 630. trunelTestReadPlain must keep the same
    // terms, or the two can no longer be compared.
    tresult process(ProcessData& data) override
    {
        int64_t sum = 0;
        // A block may come without changes or events; with neither the stored sum is 0.
        if (IParameterChanges* changes = data.inputParameterChanges)
        {
            const int32 queues = changes->getParameterCount();
            for (int32 q = 0; q < queues; ++q)
            {
                IParamValueQueue* queue = changes->getParameterData(q);
                const int32 points = queue->getPointCount();
                // Added once per queue, even when the queue has no points.
                sum += queue->getParameterId();
                for (int32 p = 0; p < points; ++p)
                {
                    int32 offset = 0;
                    ParamValue value = 0;
                    // A point the host fails to deliver adds nothing. The cast cuts the fraction
                    // off, so a value of 0.0005 counts as 0.
                    if (queue->getPoint(p, offset, value) == kResultOk)
                        sum += offset + static_cast<int64_t>(value * 1000.0);
                }
            }
        }
        if (IEventList* events = data.inputEvents)
        {
            const int32 count = events->getEventCount();
            for (int32 i = 0; i < count; ++i)
            {
                Event e;
                // The type is checked before noteOn is read, since those fields only have a
                // meaning for a note-on event.
                if (events->getEvent(i, e) == kResultOk && e.type == Event::kNoteOnEvent)
                    sum += e.sampleOffset + e.noteOn.pitch + static_cast<int64_t>(e.noteOn.velocity * 100.0f);
            }
        }
        // Relaxed is enough: the number stands alone and no other data is published through it.
        lastChecksum.store(sum, std::memory_order_relaxed);
        return kResultOk;
    }
    uint32 getTailSamples() override { return kNoTail; }
    virtual ~Processor() = default;

private:
    // Callers cast to the wanted base first, because the type of face decides which address leaves
    // as void*.
    template <class T> void* addRefAnd(T* face)
    {
        addRef();
        return face;
    }
    // Starts at 1, the creator's reference, which createInstance gives up again.
    std::atomic<uint32> refs{1};
};

void copyText(char* to, size_t room, const char* from)
{
    // strncpy writes no terminator when the text fills the room, so the last byte is set by hand.
    // With room 4, "Test" becomes "Tes". room must be at least 1, or room - 1 wraps around.
    std::strncpy(to, from, room - 1);
    to[room - 1] = 0;
}

class Factory : public IPluginFactory
{
public:
    tresult queryInterface(const TUID queried, void** obj) override
    {
        return answer(queried, obj,
                      [this](const TUID id) -> void* {
                          return sameId(id, FUnknown::iid.bytes) || sameId(id, IPluginFactory::iid.bytes)
                                     ? this
                                     : nullptr;
                      });
    }
    // The factory is a static object that is never deleted, so the count is a constant 1 and
    // queryInterface can return this without counting.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        // Clears the fields that are not filled below, so they read as empty text or 0.
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, sizeof info->vendor, "Test Vendor");
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 countClasses() override { return 1; }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index != 0 || !info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        // The id is raw bytes that may include zeros, so it is copied by size and not as a string.
        std::memcpy(info->cid, kProcessorClass.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copyText(info->category, sizeof info->category, kVstAudioEffectClass);
        copyText(info->name, sizeof info->name, "Test Effect");
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!cid || !iid || !sameId(cid, kProcessorClass.bytes))
            return kResultFalse;
        // The count goes from 1 to 2 when queryInterface knows iid, and the release leaves 1 for
        // the caller. For an unknown iid it stays at 1, the release deletes the object and *obj is
        // null.
        auto* processor = new Processor();
        const tresult result = processor->queryInterface(iid, obj);
        processor->release();
        return result;
    }
};

Factory factory;

#if TEST_PLUGIN_KIND == KIND_MESSENGER
// Makes messages through the host context on one thread and hands them
// to another, which reads and releases them; the maker drops its own
// second reference meanwhile. Counts the releases that answered 0.
int64_t runMessenger(int32_t count)
{
    // Without an initialised component, or with a host that offers no IHostApplication, the run
    // ends here with -1 and no thread is started.
    IHostApplication* application = nullptr;
    if (!hostContext || hostContext->queryInterface(IHostApplication::iid.bytes,
                                                    reinterpret_cast<void**>(&application)) != kResultOk)
        return -1;
    std::mutex lock;
    std::condition_variable ready;
    // Raw pointers, each carrying one reference that passes to the reader. The queue and done are
    // only touched under lock while the reader runs.
    std::deque<IMessage*> handed;
    bool done = false;
    // Each message is released once by either thread, and whichever comes second should get the 0,
    // so a run of 100 messages should count 100.
    std::atomic<int64_t> lastReleases{0};
    std::atomic<int64_t> mismatches{0};

    // The lambda uses this function's locals by reference, so the thread has to be joined before
    // the function returns.
    std::thread reader(
        [&]
        {
            int32_t seen = 0;
            while (true)
            {
                IMessage* message = nullptr;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    // The predicate covers spurious wake-ups and a notify sent before the wait
                    // began. As the loop ends on an empty queue and not on done alone, messages
                    // still waiting are read first.
                    ready.wait(hold, [&] { return !handed.empty() || done; });
                    if (handed.empty())
                        break;
                    message = handed.front();
                    handed.pop_front();
                }
                int64 index = -1;
                const char* id = message->getMessageID();
                // With one maker and a first-in, first-out queue, the index stored in a message
                // must equal the number read so far.
                if (!id || std::strcmp(id, "ping") != 0 ||
                    message->getAttributes()->getInt("index", index) != kResultOk || index != seen)
                    mismatches.fetch_add(1);
                ++seen;
                if (message->release() == 0)
                    lastReleases.fetch_add(1);
            }
        });
    for (int32_t i = 0; i < count; ++i)
    {
        TUID iid;
        // A TUID is an array and cannot be assigned, hence the copy. The same id then serves as
        // class and as interface.
        std::memcpy(iid, IMessage::iid.bytes, sizeof iid);
        void* made = nullptr;
        if (application->createInstance(iid, iid, &made) != kResultOk || !made)
        {
            mismatches.fetch_add(1);
            continue;
        }
        auto* message = static_cast<IMessage*>(made);
        message->setMessageID("ping");
        IAttributeList* attributes = message->getAttributes();
        attributes->setInt("index", i);
        // The reader does not look at this block; it gives the attribute list a binary entry
        // beside the integer while two threads drop the message.
        const uint8_t block[3] = {1, 2, 3};
        attributes->setBinary("block", block, sizeof block);
        // Must come before the push. Once the message is queued the reader may release it at once,
        // and with a single reference the maker's own release below would reach a destroyed
        // message.
        message->addRef();
        {
            std::lock_guard<std::mutex> hold(lock);
            handed.push_back(message);
        }
        // Sent after the lock is given up, so the woken reader does not run straight into a held
        // mutex.
        ready.notify_one();
        if (message->release() == 0)
            lastReleases.fetch_add(1);
    }
    {
        // Set under the lock: otherwise the reader could test the predicate, miss the change and
        // go to sleep after the notify, and join would never return.
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    ready.notify_one();
    // Only after the join are both counters final and the host's object no longer in use by the
    // reader's messages.
    reader.join();
    application->release();
    // Any mismatch hides the release count: 3 mismatches give -3, none gives the number of final
    // releases.
    return mismatches.load() ? -mismatches.load() : lastReleases.load();
}
#endif

} // namespace

// Unmangled names, so that the entry points and test exports can be looked up by their plain
// names.
extern "C"
{

#if TEST_PLUGIN_KIND != KIND_NO_ENTRY
    __attribute__((visibility("default"))) bool ModuleEntry(void* handle)
    {
        // Counting and noting come before the fault, so the call is on record even if it does not
        // return normally. ModuleExit and GetPluginFactory keep the same order.
        ++entryCalls;
        entryHandle = handle;
        note("ModuleEntry");
#if TEST_PLUGIN_KIND == KIND_ENTRY_NULL_WRITE
        fault(1);
#elif TEST_PLUGIN_KIND == KIND_ENTRY_THROW
        fault(2);
#elif TEST_PLUGIN_KIND == KIND_ENTRY_DIVIDE
        fault(3);
#endif
        return TEST_PLUGIN_KIND != KIND_ENTRY_FALSE;
    }

    __attribute__((visibility("default"))) bool ModuleExit()
    {
        ++exitCalls;
        note("ModuleExit");
#if TEST_PLUGIN_KIND == KIND_EXIT_NULL_WRITE
        fault(1);
#elif TEST_PLUGIN_KIND == KIND_EXIT_THROW
        fault(2);
#elif TEST_PLUGIN_KIND == KIND_EXIT_DIVIDE
        fault(3);
#endif
        return true;
    }
#endif

    // Outside the #if above, so the KIND_NO_ENTRY bundle still offers a factory while lacking both
    // module functions.
    __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
    {
        ++factoryCalls;
        note("GetPluginFactory");
#if TEST_PLUGIN_KIND == KIND_FACTORY_NULL_WRITE
        fault(1);
#elif TEST_PLUGIN_KIND == KIND_FACTORY_THROW
        fault(2);
#elif TEST_PLUGIN_KIND == KIND_FACTORY_DIVIDE
        fault(3);
#endif
        return &factory;
    }

    // The counters by name ("entryCalls", "exitCalls", "factoryCalls",
    // "checksum"); -1 for an unknown one.
    __attribute__((visibility("default"))) int64_t trunelTestValue(const char* key)
    {
        // key must not be null, as a std::string cannot be built from a null pointer.
        const std::string name(key);
        if (name == "entryCalls")
            return entryCalls.load();
        if (name == "exitCalls")
            return exitCalls.load();
        if (name == "factoryCalls")
            return factoryCalls.load();
        if (name == "checksum")
            return lastChecksum.load();
        return -1;
    }

    // The handle the entry point was given.
    __attribute__((visibility("default"))) void* trunelTestEntryHandle()
    {
        return entryHandle.load();
    }

    // One point of the plain arrays, laid out as a queue keeps it.
    struct PlainPoint
    {
        // Callers pass arrays of this struct through a C export, so their own declaration must
        // have the same fields in the same order.
        double value;
        int32_t sampleOffset;
    };

    // What the processor's reading costs without the interfaces: the same
    // checksum over the same records in plain arrays (each queue's id and
    // point count, all points queue after queue, the events).
    __attribute__((visibility("default"))) int64_t
    trunelTestReadPlain(const uint32_t* ids, const int32_t* pointCounts, const PlainPoint* points,
                        int32_t queues, const Event* events, int32_t eventCount)
    {
        int64_t sum = 0;
        // Runs on across the queues and is not reset for each one. With pointCounts {2, 1} the
        // first queue reads points 0 and 1 and the second reads point 2, so points must hold as
        // many entries as the counts add up to.
        int32_t point = 0;
        for (int32_t q = 0; q < queues; ++q)
        {
            sum += ids[q];
            for (int32_t p = 0; p < pointCounts[q]; ++p, ++point)
                sum += points[point].sampleOffset + static_cast<int64_t>(points[point].value * 1000.0);
        }
        for (int32_t i = 0; i < eventCount; ++i)
            if (events[i].type == Event::kNoteOnEvent)
                sum += events[i].sampleOffset + events[i].noteOn.pitch +
                       static_cast<int64_t>(events[i].noteOn.velocity * 100.0f);
        return sum;
    }

#if TEST_PLUGIN_KIND == KIND_MESSENGER
    // Runs the messenger through the context the component was initialised
    // with: the number of messages destroyed, or a negative count of wrong
    // answers.
    __attribute__((visibility("default"))) int64_t trunelTestRunMessenger(int32_t count)
    {
        return runMessenger(count);
    }
#endif
}
