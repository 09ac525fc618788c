// The generic parameter panel of a module with many parameters (the FIR
// table's 4096 points fall back to it) against one of 64, in the same run:
// building the panel, per parameter, and refreshing one parameter's control.
// Both ratios, large over small, should stay below 1.5. Closing a shown
// window that holds the panel, per parameter, 1024 against 4096: that ratio
// should stay below 1.5 too (about 0.9 with the rows beyond the first blocks
// realized only when the view reaches them; 1.7 when every row was, so the
// largest editor, 16384 rows, took minutes to close). The toolkit runs on an
// X server of the benchmark's own.

#ifdef TRUNEL_BENCH_GUI

#include "BenchToolkit.h"
#include "gui/panels/GenericPanel.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <string>

namespace
{

using namespace zentor;

class SliderModule : public Trunel
{
public:
    explicit SliderModule(int count)
    {
        for (int32_t id = 0; id < count; ++id)
            addNumber(id, "Point " + std::to_string(id)).range(-1.0, 1.0).step(0.01).decimals(6);
    }
    void process() override {}
};

using bench::Toolkit;

void pending()
{
    bench::pendingEvents();
}

void genericPanelBuild(benchmark::State& state)
{
    Toolkit::ensure();
    const int count = static_cast<int>(state.range(0));
    SliderModule module(count);
    for (auto _ : state)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
        auto* panel = new GUIGeneric(module, frame);
        benchmark::DoNotOptimize(panel);
        frame->Destroy();
        pending();
    }
    // Per parameter: the ratio of the two rows is the one to read.
    state.counters["per_parameter"] = benchmark::Counter(
        double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(genericPanelBuild)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void genericPanelClose(benchmark::State& state)
{
    Toolkit::ensure();
    const int count = static_cast<int>(state.range(0));
    SliderModule module(count);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
        new GUIGeneric(module, frame);
        frame->Show();
        pending();
        state.ResumeTiming();
        frame->Destroy();
        pending();
    }
    state.counters["per_parameter"] = benchmark::Counter(
        double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(genericPanelClose)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(2);

void genericPanelRefreshOne(benchmark::State& state)
{
    Toolkit::ensure();
    const int count = static_cast<int>(state.range(0));
    SliderModule module(count);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
    auto* panel = new GUIGeneric(module, frame);
    Parameter* middle = module.getParameter(count / 2);
    const std::set<int32_t> one{count / 2};
    double value = 0.0;
    for (auto _ : state)
    {
        value = value > 0.5 ? -0.5 : value + 0.25;
        middle->setValue(value);
        panel->refreshParameters(one);
    }
    frame->Destroy();
    pending();
}
BENCHMARK(genericPanelRefreshOne)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
