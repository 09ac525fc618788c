#pragma once
// "Note On To Value List": steps through the numbers typed in "Values" (";"
// between them), one step per note-on, and publishes the current number as
// "Modulation", clamped to its user range, for linking to parameters of
// other modules. A sample of exactly 1.0 at "Input Trigger for reset" sends
// the list back to its first value; each note-on looks back to the start of
// its block for a trigger. The position moves before it is read, so the
// first note-on after a reset outputs the second value.
//
// Threads: "Values" is read into the list on the thread that changed it
// (OSC hands its text to the GUI thread) under the lock "MNOVL", which also resets a position that no
// longer fits the list. Processing only tries the lock: a block that finds
// it held skips its note-ons, while a trigger still resets the position.
// The position is an atomic word.

#include "foundation/Mutex.h"
#include "model/module/HandedText.h"
#include "model/module/Trunel.h"
#include "modules/midi/control/MIDIControlBridge.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zentor
{

class MIDINoteOnToValueList : public MIDIControlBridge<Trunel>
{
public:
    static constexpr int32_t ParameterModulation = 0;
    static constexpr int32_t ParameterValues = 1;
    static constexpr char kSetMethod[] = "value_list_set";

    explicit MIDINoteOnToValueList(bool passthrough = false);

    // Carries a list received over OSC to the GUI thread.
    static constexpr char kSetValuesCommand[] = "MNOVL_setValues";

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    void stop() override;
    void nameChannels() override;
    // The list panel; the generic panel without one.
    ContainedGUI* createGUI(wxWindow* window) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // "value_list_set" with a text sets "Values" to it, with anything else
    // empties it, through a module command handled on the GUI thread;
    // other addresses go to the base. Any thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    Lockable& getLock() { return listLock; }
    // A copy taken under the lock. GUI thread, tests.
    std::vector<double> getValues();
    uint64_t getPosition() const { return position.load(std::memory_order_relaxed); }

protected:
    void decode(const MIDIEventBuffer& events) override;
    // Either input has a cable.
    bool readyToTick() const override;

private:
    class ModulationParameter;

    void rebuildList();
    // Runs the change of the user range of "Modulation" under the lock and
    // copies the range into userMin and userMax; the change's answer.
    template <class Change> bool changeUserRange(const Change& change);
    // Clamped to the user range, set and fired. Processing thread.
    void output(double value);

    Mutex listLock{"MNOVL"};
    std::vector<double> values;
    std::atomic<uint64_t> position{0};
    // The user range of "Modulation" as the processing thread clamps to it,
    // under the lock; copied at every change of the range.
    double userMin = 0.0;
    double userMax = 1.0;
    // The last list received over OSC, until the GUI thread sets it.
    HandedText oscText;
    Parameter* modulation = nullptr;
};

} // namespace zentor
