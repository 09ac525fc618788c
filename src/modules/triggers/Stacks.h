#pragma once
// Stacks: a push trigger stores an item, a pop trigger gives the front item
// back, first-in-first-out ("FIFO", pushes go to the back) or
// last-in-first-out ("LIFO", pushes go to the front). Within one sample the
// pop comes before the push. The pop that empties the stack also gives a
// 1.0 on "Empty Stack Trigger Output".
//
// SampleStack stores values of "Value Input" and gives them on "Value
// Output" at the pop's sample (0.0 elsewhere). MIDIStack stores the events
// of its MIDI input whose offset is a push trigger's sample, in input order,
// and sends one event per pop at the pop's offset; other input events are
// dropped.
//
// Each stack holds at most kCapacity items in a ring reserved by initialize;
// a push into a full stack is dropped, so processing never allocates. The
// items live as long as the module and are not saved.
//
// Threads: only process touches the items, on the processing thread; the
// stack type is an atomic written by its parameter update.

#include "foundation/MIDIEvent.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentor
{

// A double-ended ring of at most `capacity` items; no allocation after reserve.
template <typename Item> class BoundedDeque
{
public:
    // GUI thread; keeps the items when the room is already there.
    void reserve(size_t capacity)
    {
        if (room == capacity)
            return;
        items = std::make_unique<Item[]>(capacity);
        room = capacity;
        head = 0;
        count = 0;
    }
    size_t size() const { return count; }
    size_t capacity() const { return room; }
    bool empty() const { return count == 0; }
    bool full() const { return count == room; }
    // False, nothing stored, when full.
    bool pushBack(const Item& item)
    {
        if (full())
            return false;
        items[(head + count) % room] = item;
        ++count;
        return true;
    }
    bool pushFront(const Item& item)
    {
        if (full())
            return false;
        head = (head + room - 1) % room;
        items[head] = item;
        ++count;
        return true;
    }
    // Only when not empty.
    Item popFront()
    {
        const Item item = items[head];
        head = (head + 1) % room;
        --count;
        return item;
    }

private:
    std::unique_ptr<Item[]> items;
    size_t room = 0;
    size_t head = 0;
    size_t count = 0;
};

class StackBase : public Trunel
{
public:
    enum Parameters
    {
        ParameterStackType = 0
    };
    enum StackType
    {
        FIFO = 0,
        LIFO = 1
    };
    static constexpr size_t kCapacity = 65536;

protected:
    StackBase();
    bool lastInFirstOut() const { return type.load(std::memory_order_relaxed) == LIFO; }

private:
    std::atomic<int32_t> type{FIFO};
};

class SampleStack : public StackBase
{
public:
    enum Inputs
    {
        InputValue = 0,
        InputPop = 1,
        InputPush = 2
    };
    enum Outputs
    {
        OutputValue = 0,
        OutputEmpty = 1
    };

    SampleStack();
    void initialize() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    size_t size() const { return items.size(); }
    size_t capacity() const { return items.capacity(); }

private:
    BoundedDeque<float> items;
};

class MIDIStack : public StackBase
{
public:
    enum Inputs
    {
        InputPop = 0,
        InputPush = 1
    };

    MIDIStack();
    void initialize() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    size_t size() const { return items.size(); }
    size_t capacity() const { return items.capacity(); }

private:
    void reserveOutput();

    BoundedDeque<MIDIEvent> items;
};

} // namespace zentor
