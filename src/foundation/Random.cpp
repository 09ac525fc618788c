/*
 * Hands out random words from a thread-local block of 256, refilled from one mutex-guarded MT19937
 * generator or, inside a real-time section while that mutex is taken, from a generator the thread
 * owns. Seeding only changes one atomic word, whose high half serves as a generation number. Draws
 * and refills compare that number with their own copy, so outdated blocks are dropped and
 * generators are reseeded by the next thread that needs them. The conversions to double and float
 * depend on nothing but the word passed in.
 */
#include "foundation/Random.h"

#include "foundation/RealtimeSection.h"

#include <atomic>
#include <cstddef>
#include <mutex>

namespace zentor
{

namespace
{

struct MersenneTwister
{
    static constexpr int N = 624;
    static constexpr int M = 397;
    uint32_t state[N] = {};
    // N means the block is spent, so the first fill after a seed twists before it reads.
    int index = N;

    void seed(uint32_t value)
    {
        state[0] = value;
        for (int i = 1; i < N; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
        index = N;
    }

    static uint32_t mix(uint32_t upper, uint32_t lower, uint32_t far)
    {
        const uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
        // 0u - (y & 1u) is all ones for an odd y and zero for an even one, so the constant is
        // mixed in without a branch.
        return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    }

    // Works in place, so the order matters: entry i needs the old value of entry i + 1, and from i
    // = 227 on the far word, state[i - 227], is one already renewed by this pass.
    void twist()
    {
        int i = 0;
        for (; i < N - M; ++i)
            state[i] = mix(state[i], state[i + 1], state[i + M]);
        for (; i < N - 1; ++i)
            state[i] = mix(state[i], state[i + 1], state[i + M - N]);
        state[N - 1] = mix(state[N - 1], state[0], state[M - 1]);
        index = 0;
    }

    // count tempered words, in sequence order.
    void fill(uint32_t* out, int count)
    {
        for (int k = 0; k < count; ++k)
        {
            if (index >= N)
                twist();
            uint32_t y = state[index++];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            y ^= y >> 18;
            out[k] = y;
        }
    }
};

constexpr int kCachedWords = 256;
constexpr uint32_t kDefaultSeed = 5489u;

// The seed in the low half, the number of seedRandom calls in the high half.
std::atomic<uint64_t> seedWord{kDefaultSeed};

struct SharedSequence
{
    std::mutex lock;
    MersenneTwister twister;
    bool seeded = false;
    uint32_t generation = 0;
};
SharedSequence sharedSequence;

struct ThreadCache
{
    uint32_t words[kCachedWords] = {};
    int next = kCachedWords;
    uint32_t generation = 0;
    // The fallback of a real-time thread that found the sequence held.
    MersenneTwister own;
    bool ownSeeded = false;
    uint32_t ownGeneration = 0;
};
thread_local ThreadCache cache;

uint32_t generationOf(uint64_t word)
{
    return uint32_t(word >> 32);
}

void fillFromOwnGenerator(ThreadCache& local, uint64_t word)
{
    // The generator keeps its state between fallbacks, so a second one in the same generation
    // continues the sequence instead of repeating it.
    if (!local.ownSeeded || local.ownGeneration != generationOf(word))
    {
        // Apart from the shared sequence and from every other thread's.
        const auto salt = uint32_t(reinterpret_cast<uintptr_t>(&local) >> 4) * 0x9e3779b9u;
        local.own.seed(uint32_t(word) ^ salt ^ 0x5bd1e995u);
        local.ownSeeded = true;
        local.ownGeneration = generationOf(word);
    }
    local.own.fill(local.words, kCachedWords);
    local.generation = generationOf(word);
    local.next = 0;
}

void refill(ThreadCache& local)
{
    std::unique_lock<std::mutex> hold(sharedSequence.lock, std::defer_lock);
    if (isInsideRealtimeSection())
    {
        if (!hold.try_lock())
        {
            fillFromOwnGenerator(local, seedWord.load(std::memory_order_acquire));
            return;
        }
    }
    else
    {
        hold.lock();
    }
    // Read only once the lock is held, so that a long wait does not leave the refill with the seed
    // from before it.
    const uint64_t word = seedWord.load(std::memory_order_acquire);
    if (!sharedSequence.seeded || sharedSequence.generation != generationOf(word))
    {
        sharedSequence.twister.seed(uint32_t(word));
        sharedSequence.seeded = true;
        sharedSequence.generation = generationOf(word);
    }
    sharedSequence.twister.fill(local.words, kCachedWords);
    local.generation = generationOf(word);
    local.next = 0;
}

} // namespace

void seedRandom(uint32_t seed)
{
    uint64_t seen = seedWord.load(std::memory_order_relaxed);
    // The count rises even when the seed is the same, so seeding twice with 5 restarts the
    // sequence twice. A failed exchange reloads seen, and the new word is rebuilt from it.
    while (!seedWord.compare_exchange_weak(seen, ((seen >> 32) + 1) << 32 | seed, std::memory_order_release,
                                           std::memory_order_relaxed))
    {
    }
}

uint32_t randomUInt32()
{
    ThreadCache& local = cache;
    // A cache never filled is caught by next alone, since its generation 0 already matches the
    // initial seed word.
    if (local.next == kCachedWords ||
        local.generation != generationOf(seedWord.load(std::memory_order_acquire)))
        refill(local);
    return local.words[local.next++];
}

double randomDrawToDouble01(uint32_t draw)
{
    return static_cast<double>(draw) / 4294967295.0;
}

float randomDrawToFloatSigned(uint32_t draw)
{
    // 0 gives -1 and 4294967295 gives 1. The divisor is odd, so no draw lands on 0: 2147483647 and
    // 2147483648 give about -2.3e-10 and +2.3e-10.
    return static_cast<float>(static_cast<double>(draw) * 2.0 / 4294967295.0 - 1.0);
}

double randomDouble01()
{
    return randomDrawToDouble01(randomUInt32());
}

float randomFloat01()
{
    return static_cast<float>(randomDouble01());
}

float randomFloatSigned()
{
    return randomDrawToFloatSigned(randomUInt32());
}

RandomSequenceHold::RandomSequenceHold()
{
    // The mutex is not recursive, so the holding thread must not refill its own cache while this
    // object lives.
    sharedSequence.lock.lock();
}

RandomSequenceHold::~RandomSequenceHold()
{
    sharedSequence.lock.unlock();
}

} // namespace zentor
