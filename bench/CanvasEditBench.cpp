// One move step of the selection on the canvas: every body of the scene is
// selected (with its pins) and the pointer moves by one pixel, so the scene
// maps the step through its view, collects the selection and moves each
// body and pin while the cables follow their pins. The large scene (500
// bodies, 1000 cables) should take under 2 ms a step; the 10-body scene
// beside it in the same run is the yardstick: the ratio should stay near
// the ratio of the object counts, 50.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "BenchScene.h"
#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/InputEvents.h"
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

void canvasMoveStep(benchmark::State& state)
{
    BenchScene bench(static_cast<int>(state.range(0)));
    canvas::Scene& scene = *bench.scene;
    scene.setInputView(800, 600);
    for (canvas::GLObject* child : scene.getChildren())
        if (dynamic_cast<canvas::Body*>(child))
            child->setSelected(true);
    // Press on the first body's middle, then drag one pixel back and forth.
    canvas::Body* first = nullptr;
    for (canvas::GLObject* child : scene.getChildren())
        if (!first)
            first = dynamic_cast<canvas::Body*>(child);
    const Vec3f middle = scene.projectPoint(first->getPosition() +
                                            Vec3f(static_cast<float>(first->getWidth() / 2), 10.0f, 0.0f));
    canvas::MouseEvent event;
    event.type = canvas::MouseEvent::LeftDown;
    event.x = middle.x;
    event.y = middle.y;
    event.left = true;
    scene.onMouse(event);
    event.type = canvas::MouseEvent::Motion;
    int direction = 1;
    for (auto _ : state)
    {
        event.x += direction;
        direction = -direction;
        benchmark::DoNotOptimize(scene.onDrag(event));
    }
    state.counters["selected"] = static_cast<double>(scene.countSelected());
    if (scene.getInteractionState() != canvas::Scene::Moving)
        state.SkipWithError("the selection did not move");
}
BENCHMARK(canvasMoveStep)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
