#pragma once
// The particle arpeggiator's scene in OpenGL 1.x: the obstacle sphere (with
// "Show Balls"), the floor and one point a live particle, seen from 7 units
// away through the view's rotation. One function for the view and the
// benchmark. GUI thread, with a current context.

#include "gui/particles/ParticleSimulation.h"

struct GLUquadric;

namespace zentor
{

// The states set once a context: depth test, lights, colour material.
void setUpParticleScene();
// Clears and draws the scene for a viewport of width x height; rotation
// is the view's quaternion.
void drawParticleScene(const ParticleSimulation& simulation, const ParticleSettings& settings,
                       const float rotation[4], GLUquadric* quadric, int width, int height);

// The colour of a point at height y without the note colours.
void blueOfHeight(float y, unsigned char rgb[3]);

} // namespace zentor
