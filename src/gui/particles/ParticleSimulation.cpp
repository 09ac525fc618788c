/*
 * Moves a fixed pool of 128 particles and turns their floor bounces into hit values for the
 * target. step() asks the clock whether a period has passed and hands the elapsed time to
 * advance(), which first drops particles beyond the count, then emits, then moves and collides the
 * rest. Each hit passes through hit(), which keeps the sounding flags in line with what the target
 * was told.
 */
#include "gui/particles/ParticleSimulation.h"

#include "foundation/Random.h"
#include "model/editors/ParticleHitTarget.h"

#include <cmath>

namespace zentor
{

ParticleSimulation::ParticleSimulation(ParticleHitTarget* target, IntervalClock::TimeSource time,
                                       RandomSource random)
    : target(target), random(random ? random : &randomDouble01), clock(kStepsPerSecond, time)
{
    for (int i = 0; i < kParticles; ++i)
        all[size_t(i)].index = i;
}

bool ParticleSimulation::step(const ParticleSettings& settings)
{
    double dt = 0.0;
    if (!clock.periodElapsedWithTime(&dt))
        return false;
    advance(dt, settings);
    return true;
}

// The velocity is updated first and the position then uses the new velocity. With vy = 0, gravity
// = -9.8 and dt = 0.04, vy becomes -0.392 and y falls by about 0.0157. The old position is kept
// for the floor bounce in advance().
void ParticleSimulation::integrate(Particle& p, double dt, double gravity)
{
    p.px = p.x;
    p.py = p.y;
    p.pz = p.z;
    p.vy = float(p.vy + dt * gravity);
    p.x = float(p.x + dt * p.vx);
    p.y = float(p.y + dt * p.vy);
    p.z = float(p.z + dt * p.vz);
}

// Slots are reused in turn, so a new particle may replace one that is still moving.
void ParticleSimulation::emit(const ParticleSettings& settings, double dt)
{
    // An index the count no longer covers starts again at 0.
    if (nextEmitted < 0 || nextEmitted >= settings.numParticles || nextEmitted >= kParticles)
        nextEmitted = 0;
    Particle& p = all[size_t(nextEmitted)];
    ++nextEmitted;
    if (nextEmitted >= settings.numParticles)
        nextEmitted = 0;
    // All four draws are taken before the mode is looked at, so each emission uses up the same
    // number of random values in every mode.
    const double r1 = random();
    const double r2 = random();
    const double r3 = random();
    const double r4 = random();
    if (settings.mode == 0)
    {
        p.x = 0.0f;
        p.y = 2.0f;
        p.z = 0.0f;
        p.vx = float(-2.0 * r1);
        p.vy = 0.0f;
        p.vz = float(0.5 * r2);
        p.e = float(0.45 * r3);
    }
    else if (settings.mode == 1)
    {
        p.x = -0.1f;
        p.y = 0.9f;
        p.z = 0.0f;
        p.vx = float((r1 - 0.5) * 2.0);
        p.vy = 5.0f;
        p.vz = float((r2 - 0.5) * 2.0);
        p.e = float(0.35 * r3);
    }
    else
        return;
    p.px = p.x;
    p.py = p.y;
    p.pz = p.z;
    p.alive = 1;
    // Draws from 0 to 1 give a head start of up to 2 * dt, which spreads out particles emitted in
    // the same step.
    integrate(p, r4 * 2.0 * dt, settings.gravity);
}

void ParticleSimulation::advance(double dt, const ParticleSettings& settings)
{
    // Particles removed by a smaller count go first, none keeps sounding.
    for (int i = settings.numParticles < 0 ? 0 : settings.numParticles; i < kParticles; ++i)
    {
        all[size_t(i)].alive = 0;
        if (sounding[size_t(i)])
            hit(i, 0);
    }
    // The fraction is dropped: 1/24 s at a flow of 50 is 2.08, so 2 particles.
    const int emitted = int(std::trunc(dt * settings.flow));
    for (int k = 0; k < emitted; ++k)
        emit(settings, dt);
    const int count = settings.numParticles < kParticles ? settings.numParticles : kParticles;
    for (int i = 0; i < count; ++i)
    {
        Particle& p = all[size_t(i)];
        if (p.alive)
            integrate(p, dt, settings.gravity);
        if (settings.showBalls && p.alive)
        {
            const float dx = p.x - kSphereX;
            const float dy = p.y - kSphereY;
            const float dz = p.z - kSphereZ;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The test for d > 0 guards the divisions below against a particle exactly at the
            // centre.
            if (d < kSphereRadius && d > 0.0f)
            {
                const float nx = dx / d;
                const float ny = dy / d;
                const float nz = dz / d;
                p.x = kSphereX + nx * kSphereRadius;
                p.y = kSphereY + ny * kSphereRadius;
                p.z = kSphereZ + nz * kSphereRadius;
                p.px = p.x;
                p.py = p.y;
                p.pz = p.z;
                // The particle leaves along the outward normal at speed 1, whatever its speed was
                // before.
                p.vx = nx;
                p.vy = ny;
                p.vz = nz;
            }
        }
        if (p.y <= 0.0f && p.alive)
        {
            // tc is the time from the previous height down to the floor, and the remainder is
            // spent bouncing. With py = 0.1, vy = -4, dt = 0.04 and e = 0.4, tc is 0.025 and rest
            // 0.015, so y becomes 0.024 and vy 1.6. The positions are worked out first because
            // they need the velocities from before the bounce.
            const float tc = p.vy != 0.0f ? -p.py / p.vy : 0.0f;
            const float rest = float(dt) - tc;
            p.x = p.px + p.vx * tc + p.vx * rest * p.e;
            p.z = p.pz + p.vz * tc + p.vz * rest * p.e;
            p.y = -rest * p.vy * p.e;
            p.vx = p.e * p.vx;
            p.vz = p.e * p.vz;
            p.vy = -p.e * p.vy;
            hit(i, 127);
        }
        if (p.y < 0.1f && p.vy > -0.1f && p.vy < 0.1f)
        {
            p.alive = 0;
            hit(i, 0);
        }
    }
}

void ParticleSimulation::silence()
{
    for (int i = 0; i < kParticles; ++i)
    {
        all[size_t(i)].alive = 0;
        if (sounding[size_t(i)])
            hit(i, 0);
    }
}

void ParticleSimulation::hit(int index, int value)
{
    // The flag is kept even without a target, so isSounding() works either way.
    sounding[size_t(index)] = value != 0;
    if (target)
        target->setParticleHit(index, value);
}

} // namespace zentor
