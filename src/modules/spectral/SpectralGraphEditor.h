#pragma once
// The graph EQ: multiplies a magnitude stream bin by bin by a drawn gain
// curve (row 0, one parameter per bin, saved) and keeps the running maxima
// of the input in row 1 for its panel, which clears them after each
// refresh; the gains stay.
//
// Threads: process reads row 0 and updates row 1 on a processing thread;
// the panel writes row 0 and reads and clears row 1 on the GUI thread,
// single floats without a lock.

#include "modules/spectral/SpectralUsingGraph.h"

namespace zentor
{

class SpectralGraphEditor : public SpectralUsingGraph
{
public:
    SpectralGraphEditor();

    float getDisplayMinimum() const override { return 0.0f; }
    float getDisplayMaximum() const override { return 1.0f; }
    float getMaximum() const override { return 1.0f; }
    float getMinimum() const override { return 0.0f; }
    // Row 1 only.
    void clearDisplay() override;

    ContainedGUI* createGUI(wxWindow* window) override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
};

} // namespace zentor
