/*
 * Draws the simulation's current state with fixed-function OpenGL and changes nothing in it.
 * setUpParticleScene sets the lights and lasting states and has to run once in a context before
 * drawParticleScene, which sets the projection and camera again for each frame and then draws
 * sphere, floor and points. Both act on whatever context is current.
 */
#include "gui/particles/ParticleScene.h"

#include "foundation/LookupTables.h"
#include "foundation/TrackballMath.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace zentor
{

void setUpParticleScene()
{
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    // The fourth component is 0, so these are directions and not places. OpenGL transforms them by
    // the model matrix current at this call; with a new context's identity matrix the lights stay
    // fixed to the viewer while the scene turns.
    const GLfloat light0[] = {-50.0f, 50.0f, 0.0f, 0.0f};
    const GLfloat diffuse0[] = {0.6f, 0.6f, 0.6f, 1.0f};
    const GLfloat light1[] = {50.0f, 50.0f, 0.0f, 0.0f};
    const GLfloat diffuse1[] = {0.4f, 0.4f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    // The tracked material is chosen before GL_COLOR_MATERIAL is enabled, because enabling it
    // copies the current colour into whichever material properties are selected at that moment.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

void blueOfHeight(float y, unsigned char rgb[3])
{
    const int a = int(std::trunc(y / 2.1f * 255.0f));
    rgb[0] = static_cast<unsigned char>(a & 0xFF);
    rgb[1] = static_cast<unsigned char>(int(std::trunc(a * 0.5 + 128)) & 0xFF);
    rgb[2] = 255;
}

void drawParticleScene(const ParticleSimulation& simulation, const ParticleSettings& settings,
                       const float rotation[4], GLUquadric* quadric, int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio is fixed at 1, so the picture keeps its proportions in a square viewport.
    gluPerspective(45.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // glPointSize rejects sizes of 0 or less, hence the floor of 1.
    glPointSize(GLfloat(settings.pointSize > 0 ? settings.pointSize : 1));
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // The shift comes before the rotation in the matrix product, so the scene turns about its own
    // origin and stays 7 units from the eye.
    glTranslatef(0.0f, 0.0f, -7.0f);
    float matrix[16];
    quaternionToMatrix(rotation, matrix);
    glMultMatrixf(matrix);
    glEnable(GL_LIGHTING);
    if (settings.showBalls && quadric)
    {
        glPushMatrix();
        glTranslatef(ParticleSimulation::kSphereX, ParticleSimulation::kSphereY,
                     ParticleSimulation::kSphereZ);
        glColor3f(0.0f, 1.0f, 0.5f);
        gluQuadricDrawStyle(quadric, GLU_FILL);
        gluQuadricNormals(quadric, GLU_SMOOTH);
        gluSphere(quadric, ParticleSimulation::kSphereRadius, 16, 16);
        glPopMatrix();
    }
    // With lighting off, the floor and the points show exactly the colours given below.
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glColor3f(0.0f, 0.5f, 1.0f);
    glVertex3f(-2.0f, 0.0f, -2.0f);
    glVertex3f(-2.0f, 0.0f, 2.0f);
    glVertex3f(2.0f, 0.0f, 2.0f);
    glVertex3f(2.0f, 0.0f, -2.0f);
    glEnd();
    // The count is capped at the size of the particle array; a negative one draws no points.
    const int count = settings.numParticles < ParticleSimulation::kParticles ? settings.numParticles
                                                                             : ParticleSimulation::kParticles;
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = simulation.particles()[size_t(i)];
        if (!p.alive)
            continue;
        if (settings.spectrumColours)
            glColor3fv(noteColour(i));
        else
        {
            unsigned char rgb[3];
            blueOfHeight(p.y, rgb);
            glColor3ub(rgb[0], rgb[1], rgb[2]);
        }
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glFlush();
}

} // namespace zentor
