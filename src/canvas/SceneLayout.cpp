/*
 * Pure functions of their arguments that turn scene numbers into positions, rectangles, text and a
 * flag; they keep no state, so they can be called in whatever order.
 */
#include "canvas/SceneLayout.h"

namespace zentor::canvas
{

double zoomAfter(double zoom, double delta)
{
    const double next = zoom + delta;
    return next >= minimumZoom ? next : minimumZoom;
}

Vec3f groupPinPosition(bool groupInput, int k, int channels, double zoom, int viewportHeight)
{
    // With 3 channels at zoom 1 the pins stand at x -20, 0 and 20.
    const double x = 20.0 * k - 10.0 * (channels - 1) / (zoom * zoom);
    const double halfHeight = viewportHeight / 2.0;
    // The 20 pixel inset is divided by zoom along with the half height: 600 pixels at zoom 2 give
    // 140 for inputs, -140 for outputs.
    const double y = groupInput ? (halfHeight - 20.0) / zoom : (20.0 - halfHeight) / zoom;
    return {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

SceneRect objectsExtent(const std::vector<Vec3f>& positions)
{
    SceneRect extent;
    if (positions.size() == 1)
    {
        const Vec3f& only = positions.front();
        return {only.x, only.x + 15.0, only.y, only.y + 15.0};
    }
    // Both corners start at 0, so x0 <= 0 <= x1 holds throughout and a coordinate can widen only
    // one side.
    for (const Vec3f& position : positions)
    {
        if (position.x < extent.x0)
            extent.x0 = position.x;
        else if (position.x >= extent.x1)
            extent.x1 = position.x;
        if (position.y < extent.y0)
            extent.y0 = position.y;
        else if (position.y >= extent.y1)
            extent.y1 = position.y;
    }
    return extent;
}

SceneRect radarContent(const SceneRect& extent, const SceneRect& view, const Vec3f& pan, double zoom,
                       double pixelScale, double boxX, double boxY)
{
    // At zoom 1 and pixelScale 1, an 800 wide view gives 0.05, so it spans 40. Zoom and both view
    // sides must be nonzero.
    const double fx = pixelScale / (zoom * 0.025 * (view.x1 - view.x0));
    const double fy = pixelScale / (zoom * 0.025 * (view.y1 - view.y0));
    SceneRect content;
    content.x0 = (extent.x0 - view.x0 + pan.x) * fx + boxX;
    content.x1 = (extent.x1 - view.x0 + pan.x) * fx + boxX;
    content.y0 = (extent.y0 - view.y0 + pan.y) * fy + boxY;
    content.y1 = (extent.y1 - view.y0 + pan.y) * fy + boxY;
    return content;
}

std::string pathLine(const std::vector<std::string>& names)
{
    std::string line;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            line += " / ";
        line += names[i];
    }
    return line;
}

bool antialiasedLines(int accelerated, std::optional<int> antialiasedSetting)
{
    // A stored 0 wins even when accelerated.
    const int value = antialiasedSetting ? *antialiasedSetting : (accelerated != 0 ? 1 : 0);
    return value != 0;
}

} // namespace zentor::canvas
