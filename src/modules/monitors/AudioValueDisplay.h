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

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"
#include "modules/monitors/HandOver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class AudioValueDisplay : public Trunel, public ClockListener, public GuiIdleListener
{
public:
    // terminal: 1 the form without output; any other value the form with one.
    explicit AudioValueDisplay(int terminal);
    ~AudioValueDisplay() override;

    void postDSPInfoChanged() override;
    void process() override;
    // Only replaces the name text: no rename broadcast, no editor refresh.
    void applyName(const std::string& name) override;
    void start() override {}
    void preDSPInfoChanged() override;
    void initialize() override;
    void getOSCMethods(std::vector<std::string>& methods) override { methods.clear(); }

    void tick(uint64_t samplePosition, bool beforeBlock) override;
    void onGuiIdle(double elapsedMs) override;

    bool isTerminal() const { return terminal; }
    const ClockRegistration& clockRegistration() const { return clock; }

private:
    void show(const float* in);

    const bool terminal;
    ClockRegistration clock;
    // Processing thread.
    double shown;
    HandOver<double> changed;
    GuiIdleSubscription idle;
};

} // namespace zentor
