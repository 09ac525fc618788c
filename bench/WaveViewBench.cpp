// The waveform layer's full draw of a 1000 x 400 view of a 10-minute stereo
// buffer at 32, 1 and 4096 samples per pixel, each against drawing the same
// number of precomputed vertical segments into the same device context in
// the same run ("ratio", at most 1.5 each); and at 1 sample per pixel the
// 10-minute buffer against a 10-second one ("ratio", at most 1.2): only the
// visible columns are read. The toolkit runs on an X server of the
// benchmark's own.

#ifdef TRUNEL_BENCH_GUI

#include "BenchToolkit.h"
#include "gui/timeline/TLLayerWave.h"
#include "media/AudioDataProvider.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;
using Clock = std::chrono::steady_clock;

class StereoBuffer : public AudioDataProvider
{
public:
    explicit StereoBuffer(uint32_t frames) : channels(2, std::vector<float>(frames))
    {
        uint32_t noise = 12345;
        for (uint32_t i = 0; i < frames; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const float tone = float(std::sin(double(i) * 0.01));
            channels[0][i] = 0.7f * tone + 0.2f * (float(noise >> 8) / 16777216.0f - 0.5f);
            channels[1][i] = -channels[0][i];
        }
    }
    uint32_t getNumFrames() const override { return uint32_t(channels[0].size()); }
    uint32_t getNumChannels() const override { return 2; }
    const float* getChannelData(uint32_t channel) const override { return channels[channel].data(); }

private:
    std::vector<std::vector<float>> channels;
};

StereoBuffer& tenMinutes()
{
    static StereoBuffer buffer(48000u * 600u);
    return buffer;
}

StereoBuffer& tenSeconds()
{
    static StereoBuffer buffer(48000u * 10u);
    return buffer;
}

constexpr int kWidth = 1000;
constexpr int kHeight = 400;

// A layer of the buffer zoomed to the samples per pixel, its scroll offset
// in the middle of the data, drawing into a memory context.
struct Drawing
{
    Drawing(StereoBuffer& buffer, int32_t samplesPerPixel) : layer(&host, true), target(kWidth, kHeight + 16)
    {
        dc.SelectObject(target);
        layer.setAudioDataProvider(&buffer);
        while (layer.getSamplesPerPixel() > samplesPerPixel)
            layer.zoomIn();
        while (layer.getSamplesPerPixel() < samplesPerPixel)
            layer.zoomOut();
        offset = int(layer.getTotalWidth() / 2);
    }
    ~Drawing() { dc.SelectObject(wxNullBitmap); }
    void draw() { layer.draw(dc, LayerRect{0, 0, kWidth, kHeight}, offset, 0); }

    TLLayerWaveParent host;
    TLLayerWave layer;
    wxBitmap target;
    wxMemoryDC dc;
    int offset = 0;
};

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void waveViewDrawAgainstSegments(benchmark::State& state)
{
    bench::Toolkit::ensure();
    Drawing drawing(tenMinutes(), int32_t(state.range(0)));
    drawing.draw();
    std::vector<std::vector<wxPoint>> segments(2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < drawing.layer.strokePoints(); ++i)
            segments[size_t(c)].push_back(
                wxPoint(drawing.layer.strokes(c)[size_t(i)].x, drawing.layer.strokes(c)[size_t(i)].y));
    double layerTime = 0.0;
    double segmentTime = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        drawing.draw();
        const auto middle = Clock::now();
        drawing.dc.SetPen(*wxBLACK_PEN);
        for (const auto& lane : segments)
            drawing.dc.DrawLines(int(lane.size()), lane.data());
        const auto end = Clock::now();
        layerTime += seconds(middle - start);
        segmentTime += seconds(end - middle);
    }
    state.counters["ratio"] = segmentTime > 0.0 ? layerTime / segmentTime : 0.0;
    state.counters["points"] = double(drawing.layer.strokePoints());
}
BENCHMARK(waveViewDrawAgainstSegments)->Arg(32)->Arg(1)->Arg(4096)->Unit(benchmark::kMicrosecond);

void waveViewRawDrawLongAgainstShort(benchmark::State& state)
{
    bench::Toolkit::ensure();
    Drawing longer(tenMinutes(), 1);
    Drawing shorter(tenSeconds(), 1);
    double longTime = 0.0;
    double shortTime = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        longer.draw();
        const auto middle = Clock::now();
        shorter.draw();
        const auto end = Clock::now();
        longTime += seconds(middle - start);
        shortTime += seconds(end - middle);
    }
    state.counters["ratio"] = shortTime > 0.0 ? longTime / shortTime : 0.0;
}
BENCHMARK(waveViewRawDrawLongAgainstShort)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
