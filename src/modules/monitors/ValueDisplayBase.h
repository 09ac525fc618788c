#pragma once
// What the value displays share: the form with an output and the terminal
// form (terminal 1), which has none and works from the clock's post-block
// list, and the rename applied through applyName.
//
// Threads: the tick runs on the processing thread; the rest on the GUI thread.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class ValueDisplayBase : public Trunel, public ClockListener
{
public:
    void postDSPInfoChanged() override;
    // Only replaces the name text: no rename broadcast, no editor refresh.
    void applyName(const std::string& name) override;
    void start() override {}
    void preDSPInfoChanged() override;
    void initialize() override;
    void getOSCMethods(std::vector<std::string>& methods) override { methods.clear(); }

    // The terminal form's block, once its input is cabled and gathered.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    bool isTerminal() const { return terminal; }
    const ClockRegistration& clockRegistration() const { return clock; }

protected:
    // terminal: 1 the form without output; any other value the form with one.
    explicit ValueDisplayBase(int terminalForm);
    // The derived destructor's first step: no tick runs after it.
    void leaveClock() { clock.leave(*this); }
    // Processing thread: the terminal form's block, inputs gathered.
    virtual void showGathered() = 0;

    const bool terminal;
    ClockRegistration clock;
};

} // namespace zentor
