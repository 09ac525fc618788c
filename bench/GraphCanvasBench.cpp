// A repaint of the FIR table's graph canvas (4096 points, 580 x 400: the
// labels and the curve's segments in sight) against one polyline of the
// same visible segments drawn into the same device context, in the same
// run. The ratio, repaint over polyline (the counter of
// firRepaintOverPolyline), should stay below 1.5. The toolkit runs on an X
// server of the benchmark's own.

#ifdef TRUNEL_BENCH_GUI

#include "BenchToolkit.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/graphs/GraphGUI2.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kCanvasPoints = 4096;

class CoefficientModule : public Trunel
{
public:
    CoefficientModule()
    {
        for (int32_t id = 0; id < kCanvasPoints; ++id)
            addNumber(id, "Point " + std::to_string(id))
                .range(-1.0, 1.0)
                .step(0.01)
                .decimals(6)
                .defaultValue(std::sin(id * 0.05) * std::exp(-id / 1024.0));
    }
    void process() override {}
};

// The canvas shown in a frame, and a bitmap of its size to draw into.
struct CanvasRig
{
    CanvasRig()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "graph", wxPoint(20, 20), wxSize(700, 520));
        canvas = new BaseGraphCanvas2(frame, module, reporter, kCanvasPoints);
        canvas->SetSize(580, 400);
        frame->Show();
        bench::pendingEvents();
        dc.SelectObject(bitmap);
        whole = wxRect(wxPoint(0, 0), canvas->GetClientSize());
        canvas->draw(dc, whole);
    }
    ~CanvasRig()
    {
        dc.SelectObject(wxNullBitmap);
        frame->Destroy();
        bench::pendingEvents();
    }

    // Before the bitmap: the toolkit first.
    bool toolkit = (bench::Toolkit::ensure(), true);
    CoefficientModule module;
    ContainedGUI reporter;
    wxFrame* frame = nullptr;
    BaseGraphCanvas2* canvas = nullptr;
    wxBitmap bitmap{580, 400};
    wxMemoryDC dc;
    wxRect whole;
};

void firCanvasRepaint(benchmark::State& state)
{
    CanvasRig rig;
    for (auto _ : state)
        rig.canvas->draw(rig.dc, rig.whole);
}
BENCHMARK(firCanvasRepaint)->Unit(benchmark::kMicrosecond);

// The visible segments as the canvas draws them, as one polyline.
std::vector<wxPoint> visiblePolyline(const CanvasRig& rig)
{
    const int margin = BaseGraphCanvas2::kMargin;
    const int height = rig.canvas->plotHeight();
    const int last = std::min(rig.whole.GetWidth() - margin + 1, kCanvasPoints - 1);
    std::vector<wxPoint> points;
    for (int index = 0; index <= last; ++index)
        points.emplace_back(margin + index, height - int(height * rig.canvas->cachedValue(index)));
    return points;
}

void firVisiblePolyline(benchmark::State& state)
{
    CanvasRig rig;
    const std::vector<wxPoint> points = visiblePolyline(rig);
    rig.dc.SetPen(*wxBLACK_PEN);
    for (auto _ : state)
        rig.dc.DrawLines(int(points.size()), points.data());
}
BENCHMARK(firVisiblePolyline)->Unit(benchmark::kMicrosecond);

// Both in turn, so that a loaded machine slows both alike: the ratio as a
// counter.
void firRepaintOverPolyline(benchmark::State& state)
{
    CanvasRig rig;
    const std::vector<wxPoint> points = visiblePolyline(rig);
    std::chrono::steady_clock::duration repaint{}, polyline{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        rig.canvas->draw(rig.dc, rig.whole);
        const auto drawn = std::chrono::steady_clock::now();
        rig.dc.SetPen(*wxBLACK_PEN);
        rig.dc.DrawLines(int(points.size()), points.data());
        const auto end = std::chrono::steady_clock::now();
        repaint += drawn - start;
        polyline += end - drawn;
    }
    state.counters["ratio"] = double(repaint.count()) / double(std::max<int64_t>(polyline.count(), 1));
}
BENCHMARK(firRepaintOverPolyline)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
