#include "foundation/Random.h"

#include <atomic>
#include <emmintrin.h>

namespace zentor
{

namespace
{

struct MersenneTwister
{
    static constexpr int N = 624;
    static constexpr int M = 397;
    uint32_t state[N];
    int index = N + 1; // unseeded

    void seed(uint32_t value)
    {
        state[0] = value;
        for (int i = 1; i < N; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
        index = N;
    }

    void twist()
    {
        for (int i = 0; i < N; ++i)
        {
            uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % N] & 0x7fffffffu);
            uint32_t next = state[(i + M) % N] ^ (y >> 1);
            if (y & 1u)
                next ^= 0x9908b0dfu;
            state[i] = next;
        }
        index = 0;
    }

    uint32_t draw()
    {
        if (index > N)
            seed(5489u);
        if (index >= N)
            twist();
        uint32_t y = state[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }
};

MersenneTwister generator;
std::atomic_flag busy = ATOMIC_FLAG_INIT;

struct SpinGuard
{
    SpinGuard()
    {
        while (busy.test_and_set(std::memory_order_acquire))
            _mm_pause();
    }
    ~SpinGuard() { busy.clear(std::memory_order_release); }
};

} // namespace

void seedRandom(uint32_t seed)
{
    SpinGuard guard;
    generator.seed(seed);
}

uint32_t randomUInt32()
{
    SpinGuard guard;
    return generator.draw();
}

double randomDrawToDouble01(uint32_t draw)
{
    return static_cast<double>(draw) / 4294967295.0;
}

float randomDrawToFloatSigned(uint32_t draw)
{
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

} // namespace zentor
