// One point hit test over a full scene: bodies with two pins in and out on a
// grid and two curved cables (30 segments) from each body. The large scene
// (1000 bodies, 2000 cables) should take under 1 ms; the small one (100, 200)
// beside it in the same run is the yardstick: the ratio should stay near the
// ratio of the object counts, 10.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "BenchScene.h"
#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/Skin.h"
#include "engine_records/DSPInfo.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace zentor;

using bench::BenchScene;

void canvasPointHit(benchmark::State& state)
{
    BenchScene bench(static_cast<int>(state.range(0)));
    // Between two rows, where the cables run.
    const float x = 20 * 150.0f + 40.0f;
    const float y = -static_cast<float>(state.range(0) / 80) * 80.0f - 30.0f;
    canvas::ObjectList hits;
    hits.reserve(64);
    for (auto _ : state)
    {
        hits.clear();
        bench.scene->hit(x, y, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["objects"] = static_cast<double>(bench.scene->getChildren().size());
}
BENCHMARK(canvasPointHit)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
