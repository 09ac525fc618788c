#pragma once
// DelayRing: the growable power-of-two ring of float samples that the delay
// line and the sample-length comb and allpass filters read. The write
// position moves backwards, so after a write at position w, data[(w + k) &
// mask] is the sample written k writes earlier; every read index is masked
// and needs no bounds test.
//
// Growth replaces the samples by a larger zeroed ring (the contents are
// lost) and never goes beyond kMaximumSize samples. Making and growing a
// ring allocate: they run outside the processing thread. Writing and reading
// run on the processing thread and never allocate.

#include <atomic>
#include <cstdint>

namespace zentor
{

class DelayRing
{
public:
    static constexpr uint32_t kInitialSize = 131072;
    static constexpr uint32_t kMaximumSize = 4194304;

    // kInitialSize zeroed samples; valid() is false when they cannot be had.
    DelayRing();
    // No samples at all: valid() is false until a swap brings some.
    struct NoSamples
    {
    };
    explicit DelayRing(NoSamples) {}
    ~DelayRing();
    DelayRing(const DelayRing&) = delete;
    DelayRing& operator=(const DelayRing&) = delete;

    bool valid() const { return data != nullptr; }
    uint32_t size() const { return ringSize; }
    uint32_t getMask() const { return mask; }
    int32_t getWritePosition() const { return writePosition; }

    // The size a request of n samples gets: the smallest power of two above
    // n, at most kMaximumSize.
    static uint32_t sizeFor(uint64_t samples);
    // Replaces the samples by sizeFor(n) zeroed ones, the write position at
    // the mask. Nothing happens when the ring already has kMaximumSize
    // samples. False, keeping the old samples, when memory cannot be had.
    bool reserve(uint64_t samples);
    // Zeroes every sample.
    void clear();
    // Exchanges the samples, size and write position with another ring.
    void swap(DelayRing& other) noexcept;

    void write(float sample)
    {
        data[writePosition] = sample;
        writePosition = static_cast<int32_t>((static_cast<uint32_t>(writePosition) - 1u) & mask);
    }
    // data[(write position + offset) & mask]: offset 1 is the last sample
    // written, offset k + 1 the one written k writes before it.
    float at(int64_t offset) const
    {
        return data[(static_cast<uint64_t>(writePosition) + static_cast<uint64_t>(offset)) & mask];
    }

    // The raw samples, for a loop that keeps the write position in a local
    // and hands it back with setWritePosition. Processing thread.
    float* samples() { return data; }
    void setWritePosition(uint32_t position) { writePosition = static_cast<int32_t>(position & mask); }

    // Tests: while set, every allocation of ring and delay memory of this
    // family fails, as it does when memory cannot be had.
    static void refuseMemoryForTests(bool refuse);
    // A zeroed block of count floats from the aligned allocator, or null.
    static float* allocateSamples(uint64_t count);
    static void freeSamples(float* samples);

private:
    float* data = nullptr;
    int32_t writePosition = 0;
    uint32_t mask = 0;
    uint32_t ringSize = 0;
};

} // namespace zentor
