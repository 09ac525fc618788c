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

#include "plugins/vst3/Vst3Abi.h"

#include <atomic>
#include <memory>
#include <vector>

namespace zentor
{

class TrunelVST3ParameterValueQueue : public vst3::IParamValueQueue
{
public:
    struct Point
    {
        double value;
        vst3::int32 sampleOffset;
    };

    explicit TrunelVST3ParameterValueQueue(vst3::ParamID id = vst3::kNoParamId, vst3::int32 pointRoom = 4);

    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;
    vst3::ParamID getParameterId() override { return parameterId; }
    vst3::int32 getPointCount() override { return static_cast<vst3::int32>(points.size()); }
    vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
    // A point at an offset already held replaces its value; otherwise it goes
    // before the first point with a greater offset.
    vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;
    virtual ~TrunelVST3ParameterValueQueue() = default;

    // Takes the queue for another parameter, with no points.
    void reuse(vst3::ParamID id);

private:
    vst3::ParamID parameterId;
    std::vector<Point> points;
    std::atomic<vst3::uint32> refCount{1};
};

// A member of its module: addRef and release count nothing.
class TrunelVST3ParameterChanges : public vst3::IParameterChanges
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
    // when the pool is used up), taken for the id.
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override;
    // Releases every queue of the pool.
    virtual ~TrunelVST3ParameterChanges();

    // GUI thread: room for queueCount queues of pointRoom points each.
    void reserve(vst3::int32 queueCount, vst3::int32 pointRoom);
    // No queue in use; the pool stays.
    void clear() { count = 0; }

private:
    std::vector<TrunelVST3ParameterValueQueue*> queues;
    vst3::int32 count = 0;
};

class TrunelVST3EventList : public vst3::IEventList
{
public:
    explicit TrunelVST3EventList(vst3::int32 capacity = 256);
    TrunelVST3EventList(const TrunelVST3EventList&) = delete;
    TrunelVST3EventList& operator=(const TrunelVST3EventList&) = delete;

    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;
    vst3::int32 getEventCount() override { return count; }
    vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override;
    // kResultFalse, the event dropped, once the list holds its capacity.
    vst3::tresult addEvent(vst3::Event& e) override;
    virtual ~TrunelVST3EventList() = default;

    vst3::int32 capacity() const { return room; }
    void clear() { count = 0; }

private:
    std::unique_ptr<vst3::Event[]> events;
    vst3::int32 room;
    vst3::int32 count = 0;
    std::atomic<vst3::uint32> refCount{1};
};

} // namespace zentor
