#pragma once
// What the value lists share: the list typed in "Values", its shuffled copy
// kept as text in "Shuffled version" (so a saved patch keeps the
// permutation), the switches "Use shuffled version" and "Shuffle", the lock
// over both lists and the OSC method "value_list_set".
//
// Threads: parameter updates run on the thread that changed the parameter
// (OSC hands its text to the GUI thread) and change the lists under the lock (a recursive Mutex: the
// update of "Shuffled version" fired under it may come back into the
// module). process only tries the lock; a block that finds it held keeps
// the previous outputs, so processing never waits.

#include "foundation/Mutex.h"
#include "model/module/HandedText.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zentor
{

class ValueListBase : public Trunel
{
public:
    static constexpr char kSetMethod[] = "value_list_set";

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // Carries a list received over OSC to the GUI thread.
    static constexpr char kSetValuesCommand[] = "VL_setValues";

    // "value_list_set" with a text sets "Values" to it, with anything else
    // empties it, through a module command handled on the GUI thread;
    // other addresses go to the base. Any thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    // The lists' own parameters and the stored lists once the channels are made.
    void parameterUpdate(int32_t id, Parameter* parameter) override;

    Lockable& getLock() { return lock; }
    // Copies of the lists, taken under the lock. GUI thread, tests.
    std::vector<float> getValues();
    std::vector<float> getShuffledValues();

protected:
    // The parameter ids of "Use shuffled version", "Shuffle" and "Shuffled
    // version"; "Values" is 0. Declares the four parameters.
    ValueListBase(const char* lockName, int32_t useShuffledId, int32_t shuffleId, int32_t shuffledTextId);

    // "Values" read into the list under the lock; with the shuffled version
    // in use, a fresh permutation. Then listChanged(), still under the lock.
    void readValuesParameter();
    // After initialisation: the list from "Values", the shuffled list from
    // "Shuffled version" (no new permutation) and the switch, under the lock.
    void readStoredLists();
    // "Use shuffled version" changed: on makes a permutation when the
    // shuffled list is empty; off empties it and clears "Shuffled version".
    void useShuffledChanged();
    // "Shuffle" updated: a fresh permutation while the shuffled version is in use.
    void shufflePressed();
    // Under the lock, after either list or the switch changed.
    virtual void listChanged() {}

    bool usingShuffled() const { return useShuffled.load(std::memory_order_relaxed); }
    // Processing thread, under the lock: entry k of the list in use; 0.0
    // past the end of that list (a stored shuffle shorter than the list).
    float entry(uint64_t k) const
    {
        const std::vector<float>& from = usingShuffled() ? shuffled : values;
        return k < from.size() ? from[k] : 0.0f;
    }

    Mutex lock;
    std::vector<float> values;
    std::vector<float> shuffled;

private:
    // Under the lock: the shuffled list becomes a permutation of the list,
    // written to "Shuffled version" and fired.
    void generateShuffle();

    int32_t useShuffledId;
    int32_t shuffleId;
    int32_t shuffledTextId;
    std::atomic<bool> useShuffled{false};
    // The last list received over OSC, until the GUI thread sets it.
    HandedText oscText;
};

} // namespace zentor
