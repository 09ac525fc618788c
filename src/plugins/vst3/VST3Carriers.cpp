/*
 * Holds the less frequent paths behind the inline calls of the carriers: inserting points out of
 * order, enlarging a point array, searching for a queue and filling the pool. Clearing the changes
 * resets only the count, so queues beyond it keep old ids and points until reuse. The queue and id
 * vectors must grow together, since a match in one is used as an index into the other.
 */
#include "plugins/vst3/VST3Carriers.h"

#include <algorithm>

namespace zentor
{

using namespace vst3;

// ---- Queues ------------------------------------------------------------------

TrunelVST3ParameterValueQueue::TrunelVST3ParameterValueQueue(ParamID id, int32 pointRoom)
    : parameterId(id), points(pointRoom > 0 ? new Point[static_cast<size_t>(pointRoom)] : nullptr),
      room(pointRoom > 0 ? pointRoom : 0)
{
}

void TrunelVST3ParameterValueQueue::grow()
{
    // Room 0 or 1 becomes 4, then 8, 16 and so on. The old array is freed, so references to points
    // must be taken after growing.
    const int32 larger = room < 2 ? 4 : room * 2;
    std::unique_ptr<Point[]> more(new Point[static_cast<size_t>(larger)]);
    std::copy(points.get(), points.get() + count, more.get());
    points = std::move(more);
    room = larger;
}

tresult TrunelVST3ParameterValueQueue::placePoint(int32 sampleOffset, ParamValue value, int32& index)
{
    int32 at = 0;
    for (; at < count; ++at)
    {
        // Replacing a value returns before the room check, so it does not allocate even when the
        // array is full.
        if (points[at].sampleOffset == sampleOffset)
        {
            points[at].value = value;
            index = at;
            return kResultOk;
        }
        if (points[at].sampleOffset > sampleOffset)
            break;
    }
    if (count == room)
        grow();
    // With offsets 0, 10, 20 and a new 15, at is 2: the 20 moves to index 3 and 15 takes index 2.
    // The ranges overlap, so the copy runs from the back, and it needs the free slot secured
    // above.
    std::copy_backward(points.get() + at, points.get() + count, points.get() + count + 1);
    points[at] = Point{value, sampleOffset};
    ++count;
    index = at;
    return kResultOk;
}

// ---- Parameter changes -----------------------------------------------------------

tresult TrunelVST3ParameterChanges::queryInterface(const TUID queriedIid, void** obj)
{
    return answerQuery(queriedIid, obj, IParameterChanges::iid, this, kResultFalse);
}

IParamValueQueue* TrunelVST3ParameterChanges::getParameterData(int32 index)
{
    if (static_cast<uint32>(index) >= static_cast<uint32>(count))
        return nullptr;
    return queues[static_cast<size_t>(index)];
}

TrunelVST3ParameterValueQueue* TrunelVST3ParameterChanges::searchOrMake(ParamID wanted, int32& index)
{
    // Only the first count ids are compared; those behind them are left over from earlier use.
    if (count > 0 && wanted <= largestId)
        for (int32 i = 0; i < count; ++i)
            if (ids[static_cast<size_t>(i)] == wanted)
            {
                index = i;
                return queues[static_cast<size_t>(i)];
            }
    // With no queue in use the old maximum is stale, so it starts again from the wanted id.
    largestId = count == 0 ? wanted : std::max(largestId, wanted);
    if (static_cast<size_t>(count) < queues.size())
    {
        queues[static_cast<size_t>(count)]->reuse(wanted);
        ids[static_cast<size_t>(count)] = wanted;
    }
    else
    {
        queues.push_back(new TrunelVST3ParameterValueQueue(wanted));
        ids.push_back(wanted);
    }
    index = count;
    return queues[static_cast<size_t>(count++)];
}

void TrunelVST3ParameterChanges::reserve(int32 queueCount, int32 pointRoom)
{
    const size_t room = queueCount > 0 ? static_cast<size_t>(queueCount) : 0;
    queues.reserve(room);
    ids.reserve(room);
    // Only queues made here get pointRoom; those already in the pool keep their own room, and a
    // smaller queueCount removes none.
    while (queues.size() < room)
    {
        queues.push_back(new TrunelVST3ParameterValueQueue(kNoParamId, pointRoom));
        ids.push_back(kNoParamId);
    }
}

TrunelVST3ParameterChanges::~TrunelVST3ParameterChanges()
{
    for (TrunelVST3ParameterValueQueue* queue : queues)
        queue->release();
}

// ---- Event lists -----------------------------------------------------------------

TrunelVST3EventList::TrunelVST3EventList(int32 capacity)
    : events(new Event[capacity > 0 ? static_cast<size_t>(capacity) : 0]()), room(capacity > 0 ? capacity : 0)
{
}

} // namespace zentor
