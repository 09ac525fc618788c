#pragma once
// Virtual-trackball rotation for 3-D views turned with the mouse. The view
// keeps its orientation as a unit quaternion {x, y, z, w} (vector part
// first); each drag step becomes a rotation from the previous to the
// current pointer position, is composed with the orientation, and the
// orientation goes to OpenGL as a column-major 4x4 matrix.
//
// Pointer positions are normalised view coordinates from -1 to 1:
// x = (2 * pixel x - width) / width, y = (height - 2 * pixel y) / height.
// GUI thread only.

namespace zentor
{

constexpr float trackballSize = 0.8f;

// The rotation carrying pointer position (x1, y1) to (x2, y2) on a trackball
// of radius 0.8 (a hyperbolic sheet away from the centre); the identity
// (0, 0, 0, 1) for equal points.
void trackballRotation(float rotation[4], float x1, float y1, float x2, float y2);

// out = the rotation that applies first and then second. out may be second
// (or first). Every 98th call, process-wide, divides the result by its
// squared length, which pulls a quaternion near unit length back towards 1.
void composeRotations(const float first[4], const float second[4], float out[4]);

// The rotation matrix of a quaternion, 16 floats in OpenGL's column-major order.
void quaternionToMatrix(const float rotation[4], float matrix[16]);

} // namespace zentor
