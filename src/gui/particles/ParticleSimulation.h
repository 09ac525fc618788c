#pragma once
// The particle arpeggiator's balls without the toolkit: emission, gravity,
// an obstacle sphere and bounces on a floor, stepped at most 24 times a
// second from an injected clock, with injected random draws; each bounce
// and each coming to rest is sent to a hit target. A particle the count no
// longer covers goes, and its bounce is released. GUI thread only.

#include "foundation/Time.h"

#include <array>
#include <cstddef>

namespace zentor
{

class ParticleHitTarget;

struct Particle
{
    int index = 0;
    float x = 0, y = 0, z = 0;
    float px = 0, py = 0, pz = 0;
    float vx = 0, vy = 0, vz = 0;
    float e = 0;
    int alive = 0;
};

// The module's parameters as a step reads them.
struct ParticleSettings
{
    int numParticles = 64;
    double flow = 50.0;
    double gravity = -9.8;
    bool showBalls = true;
    bool spectrumColours = true;
    int mode = 0;
    int pointSize = 3;
};

class ParticleSimulation
{
public:
    static constexpr int kParticles = 128;
    static constexpr double kStepsPerSecond = 24.0;
    static constexpr float kSphereX = -0.1f;
    static constexpr float kSphereY = 0.6f;
    static constexpr float kSphereZ = 0.0f;
    static constexpr float kSphereRadius = 0.4f;

    using RandomSource = double (*)();

    // Null sources: the system's clock and randomDouble01.
    ParticleSimulation(ParticleHitTarget* target, IntervalClock::TimeSource time = nullptr,
                       RandomSource random = nullptr);

    // One step when a period has passed; false otherwise.
    bool step(const ParticleSettings& settings);
    // The step's work for dt seconds.
    void advance(double dt, const ParticleSettings& settings);

    const std::array<Particle, kParticles>& particles() const { return all; }
    std::array<Particle, kParticles>& particles() { return all; }
    int emissionIndex() const { return nextEmitted; }
    void setEmissionIndex(int index) { nextEmitted = index; }
    // Every particle goes, and each whose bounce still sounds is released.
    void silence();
    // Whether the particle's last hit was a bounce not yet released.
    bool isSounding(int index) const
    {
        return index >= 0 && index < kParticles && sounding[std::size_t(index)];
    }

private:
    void emit(const ParticleSettings& settings, double dt);
    // Tells the target and keeps what sounds.
    void hit(int index, int value);
    static void integrate(Particle& p, double dt, double gravity);

    ParticleHitTarget* target;
    RandomSource random;
    IntervalClock clock;
    std::array<Particle, kParticles> all;
    std::array<bool, kParticles> sounding{};
    int nextEmitted = 0;
};

} // namespace zentor
