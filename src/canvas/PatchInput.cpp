/*
 * Turns wheel rotation into zoom steps and tells which edit commands apply.
 */
#include "canvas/PatchInput.h"

#include "canvas/commands/Clipboard.h"

#include <cstdlib>

namespace zentor::canvas
{

namespace
{

constexpr double kWheelZoomStep = 0.1;
constexpr int kActingNotch = 2;

} // namespace

double WheelZoom::onWheel(int rotation, int delta, bool zoomOn, bool& acted)
{
    acted = false;
    if (delta <= 0)
        return 0.0;
    gathered += rotation;
    double step = 0.0;
    while (std::abs(gathered) >= delta)
    {
        const int notch = gathered > 0 ? 1 : -1;
        gathered -= notch * delta;
        // counter runs 0, 1, 2: from a fresh start with delta 120, a rotation of 360 makes three
        // notches, and the third alone acts, adding 0.1 to the step.
        if (counter == kActingNotch)
        {
            counter = 0;
            acted = true;
            if (zoomOn)
                step += notch * kWheelZoomStep;
        }
        else
            ++counter;
    }
    return step;
}

EditCommandStates editCommandStates(int selectedCount, ClipboardPort* clipboard)
{
    return {selectedCount > 0, clipboard && clipboard->hasText()};
}

} // namespace zentor::canvas
