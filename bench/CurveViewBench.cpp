// The breakpoint layer's paint of a 640 x 272 curve view with 100 points in
// sight, of a 10,000-point curve scrolled to its middle against a 100-point
// curve, in the same run ("ratio", at most 1.5): the drawing reads only the
// points from the left edge to the first past the right one. The toolkit
// runs on an X server of the benchmark's own.

#ifdef TRUNEL_BENCH_GUI

#include "BenchToolkit.h"
#include "gui/envelope/TLLayerGraph.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <chrono>

namespace
{

using namespace zentor;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 272;
// Six columns apart at 128 pixels a unit: 100 points over 600 columns.
constexpr double kSpacing = 6.0 / 128.0;

class BenchCurve : public TLLayerGraphParent
{
public:
    explicit BenchCurve(int count)
    {
        for (int i = 0; i < count; ++i)
            points[i * kSpacing] = (i % 7) / 6.0;
    }
    Points getPoints() override { return points; }
    double getPosition() override { return 0.0; }
    void addPoint(double, double) override {}
    void deletePoint(double) override {}
    void setSlideMode(bool) override {}
    bool getSlideMode() override { return false; }

private:
    Points points;
};

struct CurveDrawing
{
    CurveDrawing(int count, int offset) : curve(count), layer(&curve), target(kWidth, kHeight), offset(offset)
    {
        dc.SelectObject(target);
    }
    ~CurveDrawing() { dc.SelectObject(wxNullBitmap); }
    void draw() { layer.draw(dc, LayerRect{0, 0, kWidth, kHeight - 16}, offset, 0); }

    BenchCurve curve;
    TLLayerGraph layer;
    wxBitmap target;
    wxMemoryDC dc;
    int offset;
};

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void curveViewPaintLongAgainstShort(benchmark::State& state)
{
    bench::Toolkit::ensure();
    CurveDrawing longer(10000, 5000 * 6);
    CurveDrawing shorter(100, 0);
    longer.draw();
    shorter.draw();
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
    state.counters["points"] = double(longer.layer.picture().vertices.size());
}
BENCHMARK(curveViewPaintLongAgainstShort)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
