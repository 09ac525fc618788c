// FFTReal forward + inverse beside FFTW's single-precision real transform
// (r2c then c2r, planned with FFTW_MEASURE) on the same random block.
//
// FFTRealForwardInverse/N and FFTWForwardInverse/N time each alone, size by
// size. FFTRealOverFFTW/N alternates short batches of both inside one run so
// that a change of machine load hits both alike, and reports the time of
// each per forward + inverse and their ratio (the target is at most 2).

#include "engine_records/FFTReal.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{

void fillRandom(float* block, int n)
{
    std::mt19937 generator(12345);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        block[i] = uniform(generator);
}

struct OwnTransform
{
    explicit OwnTransform(int n) : fft(n), buffer(fft.allocBuffer()), samples(n), spectrum(n), back(n)
    {
        fillRandom(samples.data(), n);
    }
    ~OwnTransform() { FFTReal::freeBuffer(buffer); }
    void run()
    {
        fft.forward(spectrum.data(), samples.data(), buffer);
        fft.inverse(spectrum.data(), back.data(), buffer);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    FFTReal fft;
    float* buffer;
    std::vector<float> samples, spectrum, back;
};

struct FFTWTransform
{
    explicit FFTWTransform(int n)
        : samples(fftwf_alloc_real(n)), back(fftwf_alloc_real(n)), spectrum(fftwf_alloc_complex(n / 2 + 1))
    {
        forward = fftwf_plan_dft_r2c_1d(n, samples, spectrum, FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(n, spectrum, back, FFTW_MEASURE);
        fillRandom(samples, n); // after planning, which may write the arrays
    }
    ~FFTWTransform()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(samples);
        fftwf_free(back);
        fftwf_free(spectrum);
    }
    void run()
    {
        fftwf_execute(forward);
        fftwf_execute(inverse); // c2r overwrites its input; forward refills it
        benchmark::DoNotOptimize(back);
        benchmark::ClobberMemory();
    }
    float* samples;
    float* back;
    fftwf_complex* spectrum;
    fftwf_plan forward;
    fftwf_plan inverse;
};

template <class Transform> void timeAlone(benchmark::State& state)
{
    Transform transform(static_cast<int>(state.range(0)));
    for (auto _ : state)
        transform.run();
    state.SetItemsProcessed(state.iterations());
}

void FFTRealForwardInverse(benchmark::State& state)
{
    timeAlone<OwnTransform>(state);
}

void FFTWForwardInverse(benchmark::State& state)
{
    timeAlone<FFTWTransform>(state);
}

void FFTRealOverFFTW(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    OwnTransform own(n);
    FFTWTransform reference(n);
    const int batch = std::max(1, 16384 / n);
    // The fastest batch of each: the least disturbed by other work.
    double ownBest = 1e300, referenceBest = 1e300;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i)
            own.run();
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i)
            reference.run();
        const auto t2 = Clock::now();
        ownBest = std::min(ownBest, std::chrono::duration<double, std::nano>(t1 - t0).count() / batch);
        referenceBest =
            std::min(referenceBest, std::chrono::duration<double, std::nano>(t2 - t1).count() / batch);
    }
    state.counters["FFTReal_ns"] = ownBest;
    state.counters["FFTW_ns"] = referenceBest;
    state.counters["ratio"] = ownBest / referenceBest;
}

void sizes(benchmark::internal::Benchmark* family)
{
    for (int n = 256; n <= 16384; n *= 2)
        family->Arg(n);
}

} // namespace

BENCHMARK(FFTRealForwardInverse)->Apply(sizes);
BENCHMARK(FFTWForwardInverse)->Apply(sizes);
BENCHMARK(FFTRealOverFFTW)->Apply(sizes);
