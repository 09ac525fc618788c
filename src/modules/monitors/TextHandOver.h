#pragma once
// A text made on the processing thread and shown by the GUI thread, handed
// over through two fixed buffers and one flag. The writer fills the back
// buffer and publishes it; the buffers swap as soon as the reader has taken
// the text before, so the reader never sees a text being written and the
// writer never waits. No lock and no allocation on the writer's side.

#include <atomic>
#include <cstddef>
#include <string>

namespace zentor
{

template <size_t Size> class TextHandOver
{
public:
    static constexpr size_t capacity = Size;

    TextHandOver()
    {
        buffers[0][0] = '\0';
        buffers[1][0] = '\0';
    }

    // Processing thread: the buffer to fill; a whole text each time.
    char* back() { return buffers[backIndex]; }
    // Processing thread: the back buffer holds a new text; it is handed over
    // now or, while the reader still has the last one, at a later offer.
    void publish()
    {
        pending = true;
        offer();
    }
    // Processing thread: hands over a published text once the reader is done.
    void offer()
    {
        if (!pending || ready.load(std::memory_order_acquire))
            return;
        frontIndex = backIndex;
        backIndex ^= 1;
        pending = false;
        ready.store(true, std::memory_order_release);
    }
    // Processing thread: a text is published and not yet taken.
    bool isDue() const { return pending || ready.load(std::memory_order_acquire); }

    // GUI thread: copies out the handed-over text; false when there is none.
    bool take(std::string& out)
    {
        if (!ready.load(std::memory_order_acquire))
            return false;
        out.assign(buffers[frontIndex]);
        ready.store(false, std::memory_order_release);
        return true;
    }

private:
    char buffers[2][Size];
    int backIndex = 0;
    int frontIndex = 1;
    bool pending = false;
    std::atomic<bool> ready{false};
};

} // namespace zentor
