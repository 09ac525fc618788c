#pragma once
// Where a clocked module's listener sits: on the pre-block or post-block
// list of its DSP settings' own clock (a group adapted to another rate or
// block size) or, without one, of the running instance's clock. The module
// calls join from initialize, beforeSettingsChange from preDSPInfoChanged
// (the settings being replaced, with their clock, are still alive then),
// afterSettingsChange from postDSPInfoChanged and leave from its
// destructor, so the listener is on exactly one list at any time.
//
// GUI thread; the clocks guard their lists with their own locks.

#include <cstdint>

namespace zentor
{

class Clock;
class ClockListener;
class Trunel;

class ClockRegistration
{
public:
    enum class List
    {
        PreBlock,
        PostBlock
    };

    ClockRegistration(ClockListener& listener, List list) : listener(listener), list(list) {}
    ClockRegistration(const ClockRegistration&) = delete;
    ClockRegistration& operator=(const ClockRegistration&) = delete;

    void join(Trunel& module);
    void beforeSettingsChange();
    void afterSettingsChange(Trunel& module);
    void leave(Trunel& module);

    // The own clock the listener is on, or null.
    Clock* ownClock() const { return own; }
    bool onInstanceClock() const { return instance; }

private:
    void addTo(Clock& clock);
    void removeFrom(Clock& clock);
    void addToInstance(Trunel& module);
    void removeFromInstance(Trunel& module);

    ClockListener& listener;
    const List list;
    Clock* own = nullptr;
    bool instance = false;
};

} // namespace zentor
