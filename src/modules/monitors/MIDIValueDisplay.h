#pragma once
// "MIDI Value Display": shows the last event of a block as the module's own
// name, as three hexadecimal bytes ("90 - 3c - 64") or, with "User-friendly
// display" on, as its description ("Chn: 16 CC(  7): 127"). The form with an
// output passes every event on; the terminal form has no output and works
// from the clock's post-block list.
//
// Threads: update runs on the processing thread and posts the rename as an
// instance event (no allocation); the instance applies it on GUI idle
// through applyName. parameterUpdate runs on the thread that set the switch.

#include "modules/monitors/ValueDisplayBase.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class MIDIValueDisplay : public ValueDisplayBase
{
public:
    enum Parameters
    {
        ParameterUserFriendly = 0
    };

    // terminal: 1 the form without output; any other value the form with one.
    explicit MIDIValueDisplay(int terminal);
    ~MIDIValueDisplay() override;

    void process() override;

private:
    void showGathered() override;
    // One block of the first MIDI input.
    void update();
    void describeEvent();

    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    std::atomic<bool> userFriendly{false};
    char description[512] = {};
};

} // namespace zentor
