/*
 * Exercises the containers that carry parameter points and note events into a plug-in's process
 * call. The first three tests use the queue, the set of queues and the event list directly,
 * checking order, reuse, limits and reference counts. The last fills them block after block, hands
 * them to a real processor loaded from a test bundle, and compares checksums to show that the data
 * arrived whole. It also shows that clearing keeps the memory, so later blocks allocate nothing.
 */
#include "plugins/vst3/VST3Carriers.h"
#include "VST3TestBundles.h"
#include "foundation/RealtimeSection.h"
#include "plugins/vst3/VST3Library.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace zentor::test
{
namespace
{

using namespace vst3;

std::vector<std::pair<int32, double>> pointsOf(IParamValueQueue* queue)
{
    std::vector<std::pair<int32, double>> points;
    for (int32 i = 0; i < queue->getPointCount(); ++i)
    {
        int32 offset = -1;
        // Both outputs start at -1, so a read that leaves them unwritten shows up in the list.
        double value = -1;
        EXPECT_EQ(queue->getPoint(i, offset, value), kResultOk);
        points.emplace_back(offset, value);
    }
    return points;
}

struct PointCase
{
    int32 offset;
    double value;
    int32 index;
};

TEST(VST3Carriers, PointsStayInOffsetOrderAndAnOffsetHeldTakesTheNewValue)
{
    TrunelVST3ParameterValueQueue* queue = new TrunelVST3ParameterValueQueue(3);
    // The index is the place the point takes at that moment, not its final one. Offset 10 goes in
    // at 0, moves to 1 when 5 is put before it, and the second 10 then overwrites it there. Six
    // calls therefore leave five points, and 7 lands at 1 between 5 and 10.
    const PointCase cases[] = {
        {10, 0.1, 0}, {5, 0.2, 0}, {10, 0.3, 1}, {20, 0.4, 2}, {7, 0.5, 1}, {0, 0.6, 0},
    };
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(c.offset);
        int32 index = -1;
        EXPECT_EQ(queue->addPoint(c.offset, c.value, index), kResultOk);
        EXPECT_EQ(index, c.index);
    }
    const std::vector<std::pair<int32, double>> expected = {
        {0, 0.6}, {5, 0.2}, {7, 0.5}, {10, 0.3}, {20, 0.4}};
    EXPECT_EQ(pointsOf(queue), expected);
    EXPECT_EQ(queue->getParameterId(), 3u);
    for (int32 outside : {-1, 5, 1000})
    {
        // A refused read must leave the caller's offset as it was, hence a value no point has.
        int32 offset = 77;
        double value = 7.7;
        EXPECT_EQ(queue->getPoint(outside, offset, value), kResultFalse);
        EXPECT_EQ(offset, 77);
    }
    void* face = nullptr;
    EXPECT_EQ(queue->queryInterface(IParamValueQueue::iid.bytes, &face), kResultOk);
    EXPECT_EQ(face, queue);
    // Gives back the reference the query added, leaving the one the queue was created with.
    EXPECT_EQ(queue->release(), 1u);
    EXPECT_EQ(queue->queryInterface(IEventList::iid.bytes, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    // Drops the last reference. The queue is not deleted here and must not be used after this.
    EXPECT_EQ(queue->release(), 0u);
}

TEST(VST3Carriers, ParameterDataReusesTheQueueOfAnIdThenThePoolThenGrowsIt)
{
    TrunelVST3ParameterChanges changes;
    changes.reserve(1, 4);
    int32 index = -1;
    IParamValueQueue* seven = changes.addParameterData(7, index);
    EXPECT_EQ(index, 0);
    IParamValueQueue* nine = changes.addParameterData(9, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes.addParameterData(7, index), seven);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.getParameterCount(), 2);
    int32 pointIndex = 0;
    // Leaves a point behind, so that the later check for an empty queue proves that reuse clears
    // it.
    seven->addPoint(3, 0.5, pointIndex);

    changes.clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_EQ(changes.getParameterData(0), nullptr);
    // The pool's queues come back in order, taken for the new ids, empty.
    EXPECT_EQ(changes.addParameterData(11, index), seven);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(seven->getParameterId(), 11u);
    EXPECT_EQ(seven->getPointCount(), 0);
    EXPECT_EQ(changes.addParameterData(12, index), nine);
    // Both queues from before the clear are taken by 11 and 12, so a third id needs a new one.
    IParamValueQueue* made = changes.addParameterData(13, index);
    EXPECT_EQ(index, 2);
    EXPECT_NE(made, seven);
    EXPECT_NE(made, nine);
    EXPECT_EQ(made->getParameterId(), 13u);

    for (int32 outside : {-1, 3, 100})
        EXPECT_EQ(changes.getParameterData(outside), nullptr);
    EXPECT_EQ(changes.getParameterData(2), made);

    // Ids in any order: one queue each, found again by id.
    changes.clear();
    // A repeated id gives back its first index: 3 is added second and gets 1, then gets 1 again on
    // its return, while the new id 1 that comes after takes the next free index, 3. Eight calls
    // make five queues.
    const ParamID order[] = {5, 3, 8, 3, 5, 8, 1, 0};
    const int32 indexes[] = {0, 1, 2, 1, 0, 2, 3, 4};
    for (size_t i = 0; i < 8; ++i)
    {
        IParamValueQueue* queue = changes.addParameterData(order[i], index);
        EXPECT_EQ(index, indexes[i]) << "id " << order[i];
        EXPECT_EQ(queue->getParameterId(), order[i]);
    }
    EXPECT_EQ(changes.getParameterCount(), 5);

    // The object is a local, and its count stays at 1 through both calls, so a plug-in's release
    // cannot end its life.
    EXPECT_EQ(changes.addRef(), 1u);
    EXPECT_EQ(changes.release(), 1u);
    void* face = nullptr;
    EXPECT_EQ(changes.queryInterface(IParameterChanges::iid.bytes, &face), kResultOk);
    EXPECT_EQ(face, &changes);
    // Answers an unknown interface with kResultFalse, where the queue and the event list answer
    // kNoInterface; the pointer is nulled all the same.
    EXPECT_EQ(changes.queryInterface(IParamValueQueue::iid.bytes, &face), kResultFalse);
    EXPECT_EQ(face, nullptr);
}

TEST(VST3Carriers, AnEventListHoldsItsCapacityAndDropsTheRest)
{
    TrunelVST3EventList events(3);
    for (int32 i = 0; i < 4; ++i)
    {
        Event e{};
        e.sampleOffset = i;
        e.type = Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<int16>(60 + i);
        e.noteOn.noteId = -1;
        // Events 0 to 2 fit; the fourth is refused and the three already held stay as they are.
        EXPECT_EQ(events.addEvent(e), i < 3 ? kResultOk : kResultFalse) << i;
    }
    EXPECT_EQ(events.getEventCount(), 3);
    Event read{};
    EXPECT_EQ(events.getEvent(2, read), kResultOk);
    EXPECT_EQ(read.sampleOffset, 2);
    EXPECT_EQ(read.noteOn.pitch, 62);
    EXPECT_EQ(read.noteOn.noteId, -1);
    for (int32 outside : {-1, 3})
        EXPECT_EQ(events.getEvent(outside, read), kResultFalse);
    events.clear();
    EXPECT_EQ(events.getEventCount(), 0);
    EXPECT_EQ(events.getEvent(0, read), kResultFalse);

    // The host's own way in: the next record, zeroed, under the same limit.
    for (int32 i = 0; i < 3; ++i)
    {
        Event* e = events.appendEvent();
        ASSERT_NE(e, nullptr) << i;
        // Slot 0 held pitch 60 before the clear, so a zero here shows that the record is wiped
        // when it is handed out, not just counted again.
        EXPECT_EQ(e->noteOn.pitch, 0) << "the record left by the earlier block is cleared";
        e->noteOn.pitch = static_cast<int16>(70 + i);
    }
    EXPECT_EQ(events.appendEvent(), nullptr);
    EXPECT_EQ(events.getEventCount(), 3);
    EXPECT_EQ(events.getEvent(1, read), kResultOk);
    EXPECT_EQ(read.noteOn.pitch, 71);
    events.clear();
    void* face = nullptr;
    EXPECT_EQ(events.queryInterface(IEventList::iid.bytes, &face), kResultOk);
    EXPECT_EQ(face, &events);
    EXPECT_EQ(events.release(), 1u);
    EXPECT_EQ(events.queryInterface(IParameterChanges::iid.bytes, &face), kNoInterface);
}

// One block's carriers filled by the host (32 parameters of 4 points, 256
// note events), read by the test processor, then emptied.
int64_t runBlock(IAudioProcessor* processor, TrunelVST3ParameterChanges& changes, TrunelVST3EventList& events,
                 int block)
{
    // Builds the sum the processor should reach from the same data: ids, point offsets, point
    // values in thousandths, and for each event its offset, its pitch and 50. The caller compares
    // it with the processor's own checksum, so a lost, doubled or altered item changes the result.
    int64_t expected = 0;
    for (ParamID id = 0; id < 32; ++id)
    {
        int32 index = 0;
        IParamValueQueue* queue = changes.addParameterData(id, index);
        expected += id;
        for (int32 p = 0; p < 4; ++p)
        {
            int32 pointIndex = 0;
            // Values are eighths from 0 to 0.875, which a double holds exactly, so the cast to
            // thousandths loses nothing: block 1, point 2, id 0 gives 3 / 8 = 0.375 and adds 375.
            // Including the block number makes the values differ from one block to the next.
            const double value = (block + p + id) % 8 / 8.0;
            queue->addPoint(p * 32, value, pointIndex);
            expected += p * 32 + static_cast<int64_t>(value * 1000.0);
        }
    }
    for (int32 i = 0; i < 256; ++i)
    {
        Event e{};
        // Two events share each sample, so 256 events cover offsets 0 to 127 and stay inside the
        // 128-sample block.
        e.sampleOffset = i / 2;
        e.type = Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<int16>((i + block) % 128);
        e.noteOn.velocity = 0.5f;
        events.addEvent(e);
        expected += e.sampleOffset + e.noteOn.pitch + 50;
    }
    ProcessData data{};
    data.numSamples = 128;
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
    processor->process(data);
    // Only after process() has returned, since the processor reads both carriers through the
    // pointers in data. Skipping it would carry this block's events into the next.
    changes.clear();
    events.clear();
    return expected;
}

TEST(VST3Carriers, AfterTheFirstBlockFillingReadingAndEmptyingAllocateNothing)
{
    const std::string path = testBundlePath("Effect");
    bool initFailed = false;
    platform::SharedLibrary* library = loadVST3Library(path, initFailed);
    ASSERT_NE(library, nullptr);
    IPluginFactory* factory = getPluginFactory(*library, path);
    ASSERT_NE(factory, nullptr);
    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    void* made = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IAudioProcessor::iid.bytes, &made), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(made);
    {
        // Opens the same bundle a second time to read the checksum the processor leaves there. The
        // inner scope ends this and the carriers before the processor and the library are let go.
        LoadedBundle loaded(path);
        TrunelVST3ParameterChanges changes;
        TrunelVST3EventList events;
        // Runs outside the guard because the carriers may still grow here; the blocks after it
        // have the same size and must make do with what this one left.
        const int64_t first = runBlock(processor, changes, events, 0);
        EXPECT_EQ(first, loaded.value("checksum"));
        RealtimeGuard guard;
        for (int block = 1; block < 8; ++block)
        {
            int64_t expected = 0;
            {
                // Covers the block alone. It ends before the comparison below, whose test
                // machinery may allocate.
                RealtimeSection section;
                expected = runBlock(processor, changes, events, block);
            }
            EXPECT_EQ(expected, loaded.value("checksum")) << "block " << block;
        }
        EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
    }
    // The processor's code lives in the library, so it has to be released while that is still
    // loaded.
    processor->release();
    releaseVST3Library(path, false);
}

} // namespace
} // namespace zentor::test
