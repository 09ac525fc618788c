#pragma once
// What the VST 3 module hands its plug-in's processor with every block:
// parameter changes (a pool of queues, each a parameter's points in
// ascending sample offset) and note events, in and out.
//
// Threads: filled and read by the module and the plug-in during the
// module's process call, on the processing thread. Nothing there
// allocates once the pool and the points have room: reserve() makes it
// ahead on the GUI thread; what a block needs beyond it is made in that
// block and kept for the later ones. Emptying keeps every allocation.

#include "plugins/vst3/VST3Counted.h"

#include <memory>
#include <vector>

namespace zentor
{

class TrunelVST3ParameterValueQueue final
    : public vst3::Counted<TrunelVST3ParameterValueQueue, vst3::IParamValueQueue>
{
public:
    struct Point
    {
        double value;
        vst3::int32 sampleOffset;
    };

    explicit TrunelVST3ParameterValueQueue(vst3::ParamID id = vst3::kNoParamId, vst3::int32 pointRoom = 4);

    vst3::ParamID getParameterId() override { return parameterId; }
    vst3::int32 getPointCount() override { return count; }
    vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override
    {
        // A negative index wraps past every count.
        if (static_cast<vst3::uint32>(index) >= static_cast<vst3::uint32>(count))
            return vst3::kResultFalse;
        sampleOffset = points[index].sampleOffset;
        value = points[index].value;
        return vst3::kResultOk;
    }
    // A point at an offset already held replaces its value; otherwise it goes
    // before the first point with a greater offset.
    vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override
    {
        // Points mostly come in order: past the last one, append.
        if (count > 0 && points[count - 1].sampleOffset >= sampleOffset)
            return placePoint(sampleOffset, value, index);
        if (count == room)
            grow();
        // Filled field by field: a whole record built aside and copied in
        // would be read back before its parts are stored.
        Point& point = points[count];
        point.value = value;
        point.sampleOffset = sampleOffset;
        index = count++;
        return vst3::kResultOk;
    }
    virtual ~TrunelVST3ParameterValueQueue() = default;

    // Takes the queue for another parameter, with no points.
    void reuse(vst3::ParamID id)
    {
        parameterId = id;
        count = 0;
    }
    // Whether a point at the offset fits without making room: an offset
    // held already, or a free reserved point.
    bool hasRoomFor(vst3::int32 sampleOffset) const
    {
        if (count < room)
            return true;
        for (vst3::int32 i = 0; i < count; ++i)
            if (points[i].sampleOffset == sampleOffset)
                return true;
        return false;
    }

private:
    vst3::tresult placePoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index);
    // Twice the room (four points at least), the points kept.
    void grow();

    vst3::ParamID parameterId;
    // `count` points in ascending offset, room for `room`: a plain array, so
    // that reading a point is one bound and two loads.
    std::unique_ptr<Point[]> points;
    vst3::int32 count = 0;
    vst3::int32 room = 0;
};

// A member of its module: addRef and release count nothing.
class TrunelVST3ParameterChanges final : public vst3::IParameterChanges
{
public:
    TrunelVST3ParameterChanges() = default;
    TrunelVST3ParameterChanges(const TrunelVST3ParameterChanges&) = delete;
    TrunelVST3ParameterChanges& operator=(const TrunelVST3ParameterChanges&) = delete;

    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
    vst3::int32 getParameterCount() override { return count; }
    vst3::IParamValueQueue* getParameterData(vst3::int32 index) override;
    // The queue of the id among those in use, else the pool's next one (made
    // when the pool is used up), taken for the id. The host's own calls get
    // the queue's own type, so that adding its points is a direct call.
    TrunelVST3ParameterValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override
    {
        // An id above every id in use with a free queue in the pool: taken
        // at once.
        const vst3::ParamID wanted = id;
        if ((count == 0 || wanted > largestId) && static_cast<size_t>(count) < queues.size())
        {
            largestId = wanted;
            TrunelVST3ParameterValueQueue* queue = queues[static_cast<size_t>(count)];
            queue->reuse(wanted);
            ids[static_cast<size_t>(count)] = wanted;
            index = count++;
            return queue;
        }
        return searchOrMake(wanted, index);
    }
    // Releases every queue of the pool.
    virtual ~TrunelVST3ParameterChanges();

    // GUI thread: room for queueCount queues of pointRoom points each.
    void reserve(vst3::int32 queueCount, vst3::int32 pointRoom);
    // No queue in use; the pool stays.
    void clear() { count = 0; }

private:
    TrunelVST3ParameterValueQueue* searchOrMake(vst3::ParamID wanted, vst3::int32& index);

    std::vector<TrunelVST3ParameterValueQueue*> queues;
    // The parameter id of each queue of the pool, side by side for the search.
    std::vector<vst3::ParamID> ids;
    // The greatest id in use: an id above it needs no search.
    vst3::ParamID largestId = 0;
    vst3::int32 count = 0;
};

class TrunelVST3EventList final : public vst3::Counted<TrunelVST3EventList, vst3::IEventList>
{
public:
    explicit TrunelVST3EventList(vst3::int32 capacity = 256);
    TrunelVST3EventList(const TrunelVST3EventList&) = delete;
    TrunelVST3EventList& operator=(const TrunelVST3EventList&) = delete;

    vst3::int32 getEventCount() override { return count; }
    vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override
    {
        if (static_cast<vst3::uint32>(index) >= static_cast<vst3::uint32>(count))
            return vst3::kResultFalse;
        e = events[static_cast<size_t>(index)];
        return vst3::kResultOk;
    }
    // kResultFalse, the event dropped, once the list holds its capacity.
    vst3::tresult addEvent(vst3::Event& e) override
    {
        if (count >= room)
            return vst3::kResultFalse;
        events[static_cast<size_t>(count++)] = e;
        return vst3::kResultOk;
    }
    virtual ~TrunelVST3EventList() = default;

    // The host's own way in: the next event, zeroed, for the caller to fill
    // in place (as addEvent would have stored it); null once the list holds
    // its capacity.
    vst3::Event* appendEvent()
    {
        if (count >= room)
            return nullptr;
        vst3::Event* e = &events[static_cast<size_t>(count++)];
        *e = vst3::Event{};
        return e;
    }
    vst3::int32 capacity() const { return room; }
    void clear() { count = 0; }

private:
    std::unique_ptr<vst3::Event[]> events;
    vst3::int32 room;
    vst3::int32 count = 0;
};

} // namespace zentor
