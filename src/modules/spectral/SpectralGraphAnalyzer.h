#pragma once
// The graph analyzer: passes each of its 1, 2 or 4 magnitude inputs to the
// output of the same number and keeps per channel a row of the per-bin
// maxima seen since its panel last cleared them. Hold freezes the rows and
// plays them on the outputs instead of the inputs. Channel c's bin b is
// parameter c x 8192 + b.
//
// Threads: process writes the rows on a processing thread while the panel
// reads and clears them on the GUI thread, single floats without a lock;
// hold is atomic.

#include "modules/spectral/SpectralUsingGraph.h"

#include <atomic>

namespace zentor
{

class SpectralGraphAnalyzer : public SpectralUsingGraph
{
public:
    explicit SpectralGraphAnalyzer(int channels);

    float getDisplayMinimum() const override { return 0.0f; }
    float getDisplayMaximum() const override { return 1.0f; }
    float getMaximum() const override { return 1.0f; }
    float getMinimum() const override { return 0.0f; }
    void setHold(bool on) override;
    bool isHeld() const { return hold.load(std::memory_order_relaxed); }
    // Only while hold is off.
    void clearDisplay() override;

    ContainedGUI* createGUI(wxWindow* window) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

private:
    const int32_t channels;
    std::atomic<bool> hold{false};
};

} // namespace zentor
