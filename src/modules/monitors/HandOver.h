#pragma once
// The latest of a series of values made on the processing thread, taken by
// the GUI thread: three slots and one atomic word that names the slot in the
// middle and whether it holds a value not yet taken. The writer fills its
// own slot and swaps it into the middle; the reader swaps the middle out
// into its own slot. Neither side waits, locks or allocates, and neither
// ever touches the slot the other is using.

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace zentor
{

template <typename T> class HandOver
{
public:
    // Processing thread: the slot to fill; it may hold an older value.
    T& back() { return slots[writing]; }
    // Processing thread: hands the filled slot over, replacing a value the
    // reader has not taken yet.
    void publish() { writing = middle.exchange(writing | fresh, std::memory_order_acq_rel) & slotMask; }
    // Either thread: a value is published and not yet taken.
    bool isDue() const { return (middle.load(std::memory_order_acquire) & fresh) != 0; }

    // GUI thread: the newest value, or null when none came since the last take.
    const T* take()
    {
        if (!isDue())
            return nullptr;
        reading = middle.exchange(reading, std::memory_order_acq_rel) & slotMask;
        return &slots[reading];
    }

private:
    static constexpr int fresh = 4;
    static constexpr int slotMask = 3;

    std::array<T, 3> slots{};
    int writing = 0;
    int reading = 1;
    std::atomic<int> middle{2};
};

// A text of at most Size - 1 characters, handed over whole.
template <size_t Size> class TextHandOver
{
public:
    static constexpr size_t capacity = Size;

    // Processing thread: the buffer to write a whole text into.
    char* back() { return texts.back().data(); }
    void publish() { texts.publish(); }
    bool isDue() const { return texts.isDue(); }
    // GUI thread: copies out the newest text; false when none came.
    bool take(std::string& out)
    {
        const std::array<char, Size>* text = texts.take();
        if (!text)
            return false;
        out.assign(text->data());
        return true;
    }

private:
    HandOver<std::array<char, Size>> texts;
};

} // namespace zentor
