// The particle arpeggiator's simulation with an injected clock and random
// draws, and a hit target that records what it is told.

#include "gui/particles/ParticleSimulation.h"
#include "model/editors/ParticleHitTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace zentor
{
namespace
{

// Runs the particle simulation without a window, with time and chance under the tests' control.
// The clock is this variable, which the tests move forward by hand, and every random draw is 0.5,
// so each result can be worked out beforehand. Tests either call step, which consults the clock,
// or advance, which takes the elapsed time directly. What the simulation reports about bounces
// goes into a recording target, where 127 is a hit and 0 a release.
double clockSeconds = 0.0;
double fakeTime()
{
    return clockSeconds;
}
double fakeRandom()
{
    return 0.5;
}

// Keeps the reports in the order they arrive, so the last entry for an index tells whether it was
// left sounding.
class RecordedHits : public ParticleHitTarget
{
public:
    int setParticleHit(int index, int value) override
    {
        hits.emplace_back(index, value);
        return index;
    }
    std::vector<std::pair<int, int>> hits;
};

class Particles : public ::testing::Test
{
public:
    // The clock is a global shared by the tests, so each fixture sets it back to the same start.
    Particles() { clockSeconds = 100.0; }
    // Steps the clock by seconds and asks for a step.
    bool tick(double seconds)
    {
        clockSeconds += seconds;
        return simulation.step(settings);
    }
    std::vector<int> hitsOf(int index) const
    {
        std::vector<int> values;
        for (const auto& hit : target.hits)
            if (hit.first == index)
                values.push_back(hit.second);
        return values;
    }
    int alive() const
    {
        int count = 0;
        for (const Particle& p : simulation.particles())
            count += p.alive;
        return count;
    }

    // The simulation is given the target's address, so the target is declared first and is
    // destroyed after it.
    RecordedHits target;
    ParticleSettings settings;
    ParticleSimulation simulation{&target, &fakeTime, &fakeRandom};
};

TEST_F(Particles, EmissionFollowsFlowAndTheClockPacesTheSteps)
{
    settings.gravity = 0.0;
    settings.showBalls = false;
    struct Case
    {
        double flow;
        int perStep;
    };
    // Emissions per step are the flow divided by 24 steps a second, without the fraction: 50 / 24
    // = 2.08 gives 2, and 100 / 24 = 4.17 gives 4. A new simulation per case starts its index at
    // 0, so the index equals the number emitted.
    for (const Case& c : std::vector<Case>{{50.0, 2}, {0.0, 0}, {24.0, 1}, {100.0, 4}})
    {
        ParticleSimulation fresh(&target, &fakeTime, &fakeRandom);
        settings.flow = c.flow;
        // The small surplus keeps rounding from leaving the clock just short of a full period.
        clockSeconds += 1.0 / 24.0 + 1e-6;
        ASSERT_TRUE(fresh.step(settings)) << c.flow;
        EXPECT_EQ(fresh.emissionIndex(), c.perStep) << c.flow;
    }

    // Calls ten times faster still step 24 times a second.
    settings.flow = 50.0;
    int steps = 0;
    // 240 calls cover one second, and every tenth one completes a period of 1/24 second, which
    // makes 24 steps.
    for (int k = 0; k < 240; ++k)
        steps += tick(1.0 / 240.0 + 1e-9);
    EXPECT_EQ(steps, 24);
    // A slow call steps once, for one period.
    EXPECT_TRUE(tick(1.0));
    const int before = simulation.emissionIndex();
    // Five seconds pass, but the missed periods are not made up: the index moves on by the two
    // emissions of one step. The modulo allows for a wrap at the count.
    EXPECT_TRUE(tick(5.0));
    EXPECT_EQ(simulation.emissionIndex(), (before + 2) % settings.numParticles);
}

// With a flow of 1, the seconds passed to advance equal the number of emissions, so the index can
// be followed by hand.
TEST_F(Particles, TheEmissionIndexWrapsAtTheCountAndStartsAgainWhenTheCountFallsBelowIt)
{
    settings.flow = 1.0;
    settings.numParticles = 64;
    simulation.setEmissionIndex(30);
    settings.numParticles = 10;
    simulation.advance(1.0, settings); // one emission
    // Index 30 is no longer below the count of 10, so emission starts again at particle 0 and the
    // index ends at 1. Particle 30 stays dead.
    EXPECT_EQ(simulation.emissionIndex(), 1);
    EXPECT_TRUE(simulation.particles()[0].alive);
    EXPECT_FALSE(simulation.particles()[30].alive);
    for (const Particle& p : simulation.particles())
        EXPECT_TRUE(p.index < 10 || !p.alive) << p.index;

    // Wraps at the count; 0 keeps particle 0.
    simulation.setEmissionIndex(9);
    // Two emissions from index 9 use particle 9, wrap, and then use particle 0, which leaves the
    // index at 1.
    simulation.advance(2.0, settings);
    EXPECT_EQ(simulation.emissionIndex(), 1);
    settings.numParticles = 0;
    simulation.setEmissionIndex(5);
    simulation.advance(3.0, settings);
    EXPECT_EQ(simulation.emissionIndex(), 0);
    // Far beyond the array too.
    settings.numParticles = 127;
    simulation.setEmissionIndex(500);
    simulation.advance(1.0, settings);
    EXPECT_EQ(simulation.emissionIndex(), 1);
}

// A particle is checked right after the step that emitted it, when it has already been moved along
// its path for part of that step.
TEST_F(Particles, EmittedParticlesStartByTheirModeAndSpreadAlongTheirPaths)
{
    settings.flow = 0.0;
    settings.numParticles = 2;
    settings.gravity = -5.0;
    struct Case
    {
        int mode;
        float x, y, z, vx, vy, vz, e;
    };
    const double dt = 0.125;
    // Draws of 0.5: mode 0 velocity (-1, 0, 0.25), e 0.225; mode 1 (0, 5, 0), e 0.175;
    // then moved for 0.5 * 2 * dt.
    for (const Case& c : std::vector<Case>{{0, 0.0f, 2.0f, 0.0f, -1.0f, 0.0f, 0.25f, 0.225f},
                                           {1, -0.1f, 0.9f, 0.0f, 0.0f, 5.0f, 0.0f, 0.175f}})
    {
        // The simulation also runs without a target; these checks read the particles alone.
        ParticleSimulation fresh(nullptr, &fakeTime, &fakeRandom);
        settings.mode = c.mode;
        settings.flow = 8.0;       // one emission in a step of dt
        settings.numParticles = 0; // nothing else simulated
        fresh.advance(dt, settings);
        const Particle& p = fresh.particles()[0];
        // Gravity changes the speed first, and the new speed then moves the particle. In mode 0,
        // vy is 0.125 * -5 = -0.625, and y goes from 2 to 2 - 0.125 * 0.625 = 1.921875.
        const float vy = float(c.vy + dt * -5.0);
        EXPECT_TRUE(p.alive) << c.mode;
        EXPECT_FLOAT_EQ(p.vy, vy) << c.mode;
        EXPECT_FLOAT_EQ(p.x, float(c.x + dt * c.vx)) << c.mode;
        EXPECT_FLOAT_EQ(p.y, float(c.y + dt * vy)) << c.mode;
        EXPECT_FLOAT_EQ(p.z, float(c.z + dt * c.vz)) << c.mode;
        // py keeps the height from before the move, here the starting height of the mode.
        EXPECT_FLOAT_EQ(p.py, c.y) << c.mode;
        EXPECT_FLOAT_EQ(p.e, c.e) << c.mode;
    }
    ParticleSimulation other(nullptr, &fakeTime, &fakeRandom);
    settings.mode = 2;
    other.advance(dt, settings);
    EXPECT_FALSE(other.particles()[0].alive) << "another mode emits nothing";
}

TEST_F(Particles, FloorCrossingsHitAndRestsRelease)
{
    settings.flow = 0.0;
    settings.numParticles = 8;
    settings.gravity = -10.0;
    settings.showBalls = false;
    // This refers to the simulation's own storage, so the checks below see what advance has done
    // to the particle.
    Particle& p = simulation.particles()[3];
    p.alive = 1;
    p.x = 0.0f;
    p.y = 0.05f;
    p.vx = 1.0f;
    p.vy = -2.0f;
    p.e = 0.5f;
    const double dt = 0.1;
    simulation.advance(dt, settings);
    // vy -3 after gravity; the floor at tc = 0.05 / 3 from y 0.05.
    const float tc = 0.05f / 3.0f;
    const float rest = 0.1f - tc;
    EXPECT_NEAR(p.x, tc * 1.0f + rest * 0.5f, 1e-6);
    EXPECT_NEAR(p.y, rest * 3.0f * 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(p.vy, 1.5f);
    EXPECT_FLOAT_EQ(p.vx, 0.5f);
    EXPECT_EQ(hitsOf(3), (std::vector<int>{127}));
    EXPECT_EQ(hitsOf(5), (std::vector<int>{0})) << "a dead particle at rest";

    // Slow near the floor: it comes to rest.
    target.hits.clear();
    p.y = 0.05f;
    p.vy = 0.5f;
    // Gravity takes 10 * 0.05 = 0.5 from the speed, leaving 0 at a height of 0.05. The particle
    // dies there, and its earlier hit is released with a 0.
    simulation.advance(0.05, settings);
    EXPECT_FALSE(p.alive);
    EXPECT_EQ(hitsOf(3), (std::vector<int>{0}));

    // Beyond the count nothing moves.
    Particle& beyond = simulation.particles()[20];
    beyond.alive = 1;
    beyond.y = 1.0f;
    simulation.advance(0.1, settings);
    EXPECT_FLOAT_EQ(beyond.y, 1.0f);
}

// The particle is placed straight above the sphere's centre, so the push is vertical. With flow
// and gravity at 0, nothing else acts on it.
TEST_F(Particles, TheSphereIsFeltOnlyWithShowBalls)
{
    settings.flow = 0.0;
    settings.gravity = 0.0;
    for (const bool balls : {true, false})
    {
        ParticleSimulation fresh(nullptr, &fakeTime, &fakeRandom);
        settings.showBalls = balls;
        Particle& p = fresh.particles()[0];
        p.alive = 1;
        p.x = ParticleSimulation::kSphereX;
        p.y = ParticleSimulation::kSphereY + 0.2f;
        p.vy = -0.1f;
        fresh.advance(0.1, settings);
        if (balls)
        {
            // After the move it would be 0.19 above the centre, inside the sphere. It is set back
            // onto the surface, and its speed turns from -0.1 to 1 upwards.
            EXPECT_NEAR(p.y, ParticleSimulation::kSphereY + ParticleSimulation::kSphereRadius, 1e-6);
            EXPECT_NEAR(p.vy, 1.0f, 1e-6);
        }
        else
            EXPECT_NEAR(p.y, ParticleSimulation::kSphereY + 0.19f, 1e-6);
    }
}

// The bounce last told for each index is released once its particle goes:
// a count made smaller, or the view silenced (its window closed).
TEST_F(Particles, EveryBounceIsReleasedWhenItsParticleGoes)
{
    struct Case
    {
        const char* name;
        std::function<void(Particles&)> cut;
        // Indexes from here on end without a sounding bounce.
        int releasedFrom;
    };
    const Case cases[] = {
        {"Num Particles 64 to 0",
         [](Particles& test)
         {
             test.settings.numParticles = 0;
             test.simulation.advance(1.0 / 24.0, test.settings);
         },
         0},
        {"Num Particles 64 to 32",
         [](Particles& test)
         {
             test.settings.numParticles = 32;
             test.simulation.advance(1.0 / 24.0, test.settings);
         },
         32},
        {"the view silenced", [](Particles& test) { test.simulation.silence(); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target.hits.clear();
        // Ends what the case before left sounding, such as the particles kept at a count of 32.
        // The zeros this records do no harm, since the last value per index decides.
        simulation.silence();
        settings = ParticleSettings();
        settings.numParticles = 64;
        // Until many bounces sound at once, spread over the indexes.
        int soundingBefore = 0;
        // Runs for at most 480 steps, or 20 simulated seconds, and stops as soon as eight of the
        // indexes to be cut are sounding. Without such bounces the release checks would pass
        // without testing anything.
        for (int step = 0; step < 24 * 20 && soundingBefore < 8; ++step)
        {
            simulation.advance(1.0 / 24.0, settings);
            soundingBefore = 0;
            for (int i = c.releasedFrom; i < 64; ++i)
                soundingBefore += simulation.isSounding(i) ? 1 : 0;
        }
        ASSERT_GE(soundingBefore, 8) << "too few bounces to test";
        c.cut(*this);
        std::vector<int> last(ParticleSimulation::kParticles, 0);
        for (const auto& hit : target.hits)
            last[size_t(hit.first)] = hit.second;
        for (int i = c.releasedFrom; i < ParticleSimulation::kParticles; ++i)
        {
            // The target's record and the simulation's own flag must agree; if just the flag were
            // cleared, the note would go on sounding at the target.
            EXPECT_EQ(last[size_t(i)], 0) << "particle " << i << " keeps sounding";
            EXPECT_FALSE(simulation.isSounding(i)) << i;
        }
    }
}

} // namespace
} // namespace zentor
