#pragma once
// "Audio Value Display": shows the first sample of each block as the
// module's own name, so the value shows on its box in the patch window. The
// form with an output passes its input on; the terminal form has no output
// and works from the clock's post-block list.
//
// Threads: the block work runs on the processing thread and keeps the value
// shown; a changed value is handed to the GUI thread through a HandOver, so
// GUI idle never reads a value being written and renames to the newest one.
// GUI idle posts the rename, which the instance applies on a later idle
// through applyName.

#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "modules/monitors/HandOver.h"
#include "modules/monitors/ValueDisplayBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class AudioValueDisplay : public ValueDisplayBase, public GuiIdleListener
{
public:
    // terminal: 1 the form without output; any other value the form with one.
    explicit AudioValueDisplay(int terminal);
    ~AudioValueDisplay() override;

    void process() override;
    void initialize() override;
    void onGuiIdle(double elapsedMs) override;

private:
    void showGathered() override;
    void show(const float* in);

    // Processing thread.
    double shown;
    HandOver<double> changed;
    GuiIdleSubscription idle;
};

} // namespace zentor
