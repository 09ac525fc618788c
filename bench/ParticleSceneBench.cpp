// The particle arpeggiator's view with 127 live particles, on Mesa's
// software renderer in an off-screen EGL pbuffer of 300 x 300, glFinish
// included: one simulation step and one frame of the view's own drawing,
// against the yardstick of the same run, the same sphere, floor and points
// drawn from arrays computed beforehand. The counters take the medians:
// "step_frame_ms", "arrays_frame_ms" and "ratio_to_arrays" (at most 1.3).

#if defined(TRUNEL_BENCH_EGL)

#include "BenchModules.h"
#include "OffscreenGL.h"
#include "foundation/LookupTables.h"
#include "gui/particles/ParticleScene.h"
#include "gui/particles/ParticleSimulation.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace zentor;

constexpr int kViewSize = 300;

// 127 live particles that stay in the air: no gravity, slow sideways.
void fillParticles(ParticleSimulation& simulation)
{
    for (int i = 0; i < 127; ++i)
    {
        Particle& p = simulation.particles()[size_t(i)];
        p.alive = 1;
        p.x = float(i % 16) * 0.2f - 1.5f;
        p.y = 0.5f + float(i / 16) * 0.2f;
        p.z = 0.3f;
        p.vx = (i % 2 ? 0.01f : -0.01f);
        p.e = 0.3f;
    }
}

// The same scene from arrays made beforehand.
void drawFromArrays(const std::vector<float>& points, const std::vector<float>& colours, GLUquadric* quadric)
{
    glViewport(0, 0, kViewSize, kViewSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -7.0f);
    glEnable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(ParticleSimulation::kSphereX, ParticleSimulation::kSphereY, ParticleSimulation::kSphereZ);
    glColor3f(0.0f, 1.0f, 0.5f);
    gluSphere(quadric, ParticleSimulation::kSphereRadius, 16, 16);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glColor3f(0.0f, 0.5f, 1.0f);
    glVertex3f(-2.0f, 0.0f, -2.0f);
    glVertex3f(-2.0f, 0.0f, 2.0f);
    glVertex3f(2.0f, 0.0f, 2.0f);
    glVertex3f(2.0f, 0.0f, -2.0f);
    glEnd();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, points.data());
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    glDrawArrays(GL_POINTS, 0, GLsizei(points.size() / 3));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFlush();
}

void particleFrame(benchmark::State& state)
{
    bench::OffscreenGL gl(kViewSize, kViewSize, 16);
    if (!gl.ok())
    {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    buildStartupTables();
    setUpParticleScene();
    GLUquadric* quadric = gluNewQuadric();
    ParticleSimulation simulation(nullptr);
    fillParticles(simulation);
    ParticleSettings settings;
    settings.numParticles = 127;
    settings.flow = 0.0;
    settings.gravity = 0.0;
    settings.showBalls = true;
    const float rotation[4] = {0.2f, 0.0f, 0.0f, 0.98f};
    std::vector<float> points;
    std::vector<float> colours;
    for (int i = 0; i < 127; ++i)
    {
        const Particle& p = simulation.particles()[size_t(i)];
        points.insert(points.end(), {p.x, p.y, p.z});
        colours.insert(colours.end(), noteColour(i), noteColour(i) + 3);
    }
    std::vector<double> steps, arrays, ratios;
    for (auto _ : state)
    {
        const double stepMs = bench::drawingMilliseconds(
            [&]
            {
                simulation.advance(1.0 / 24.0, settings);
                drawParticleScene(simulation, settings, rotation, quadric, kViewSize, kViewSize);
            });
        const double arraysMs = bench::drawingMilliseconds([&] { drawFromArrays(points, colours, quadric); });
        steps.push_back(stepMs);
        arrays.push_back(arraysMs);
        ratios.push_back(stepMs / arraysMs);
    }
    state.counters["step_frame_ms"] = bench::median(steps);
    state.counters["arrays_frame_ms"] = bench::median(arrays);
    state.counters["ratio_to_arrays"] = bench::median(ratios);
    gluDeleteQuadric(quadric);
}
BENCHMARK(particleFrame)->Unit(benchmark::kMillisecond)->Iterations(51)->UseRealTime();

} // namespace

#endif
