#pragma once
// The arithmetic of the scene's set-up and frame, apart from OpenGL: zoom
// steps, where the group's own pins sit, the overview box's content, the
// path line of the group shown and the line-smoothing choice.

#include "canvas/Vec3f.h"

#include <optional>
#include <string>
#include <vector>

namespace zentor::canvas
{

constexpr double minimumZoom = 0.25;

// zoom + delta, never below minimumZoom; no upper limit.
double zoomAfter(double zoom, double delta);

// The k-th pin of the group's inputs (top edge) or outputs (bottom edge),
// with channels pins on that edge, the zoom and the viewport height in
// device pixels.
Vec3f groupPinPosition(bool groupInput, int k, int channels, double zoom, int viewportHeight);

struct SceneRect
{
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
};

// The objects' extent as the overview box shows it: it always holds the
// origin; a single object gives its 15 x 15 square.
SceneRect objectsExtent(const std::vector<Vec3f>& positions);

// The content rectangle of the overview box: the objects' extent placed
// relative to the view (its corners in scene units), the view's size shrunk
// to the box's 40 p, from the box's lower left corner (boxX, boxY).
SceneRect radarContent(const SceneRect& extent, const SceneRect& view, const Vec3f& pan, double zoom,
                       double pixelScale, double boxX, double boxY);

// The group names, nearest first, joined by " / ".
std::string pathLine(const std::vector<std::string>& names);

// Line smoothing: the setting when present, else on when accelerated.
bool antialiasedLines(int accelerated, std::optional<int> antialiasedSetting);

} // namespace zentor::canvas
