#pragma once
// How much the process's resident memory grew while something was built: a
// load, a paste, the voices of a polyphonic module. The outermost watch of a
// thread notes the resident size and sets the limit; watches opened inside it
// (a voice cloned during a load) share both. Builders ask over() before each
// module; every kReadEvery-th question reads /proc/self/statm (which the
// outermost watch keeps open), and once the growth passed the limit every
// question answers true until the outermost watch ends. Opens a file: never
// on the processing thread.

#include <cstdint>

namespace zentor
{

// The process's resident memory in bytes; 0 when it cannot be read.
uint64_t residentBytes();

class ResidentGrowthWatch
{
public:
    static constexpr uint32_t kReadEvery = 8;

    explicit ResidentGrowthWatch(uint64_t limit);
    ~ResidentGrowthWatch();
    ResidentGrowthWatch(const ResidentGrowthWatch&) = delete;
    ResidentGrowthWatch& operator=(const ResidentGrowthWatch&) = delete;

    // Whether the thread's outermost watch saw more growth than its limit;
    // false without a watch.
    static bool over();
    // The limit of the thread's outermost watch; 0 without a watch.
    static uint64_t limit();

    // What the resident memory grows while one lives is not counted: the
    // media files a build loads are the user's data, not what modules hold.
    class Excluded
    {
    public:
        Excluded();
        ~Excluded();
        Excluded(const Excluded&) = delete;
        Excluded& operator=(const Excluded&) = delete;

    private:
        uint64_t before = 0;
    };
};

} // namespace zentor
