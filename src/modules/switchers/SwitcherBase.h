#pragma once
// What the audio and MIDI switchers share: N outputs of which one carries
// the input, and the publication of the selection into "Active Output"
// (parameter 0) and the mode parameters "Processing Mode Output k"
// (parameters 1 to N), so that links, OSC and the editor follow. A switch
// made by process is published on the GUI thread through a posted module
// command, since publishing allocates and calls into linked modules.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class SwitcherBase : public Trunel
{
public:
    static constexpr char kPublishCommand[] = "SWITCHER_publishSelection";

    int32_t getOutputCount() const { return outputs; }
    // The posted publication; then the base's commands.
    bool handleCommand(const std::string& command, const std::string& argument) override;

    // Writes the selection into "Active Output" and every mode parameter,
    // firing each for links and OSC but not for this module. Not on the
    // processing thread.
    void publishSelection(int32_t index);
    // The output the last block sent the input to.
    int32_t getSelectedOutput() const { return publishedSelection.load(std::memory_order_relaxed); }

protected:
    // At least one output.
    explicit SwitcherBase(int32_t outputCount);

    // An index into 0..N-1: above is N-1, below is 0.
    int32_t bounded(int32_t index) const;
    // Posts the publication of publishedSelection unless one is pending.
    // Processing thread.
    void requestPublication();
    // The thread of a parameter update: "Active Output" read, within 0..N-1.
    int32_t activeOutput() const;
    // The thread of a parameter update: output k is handed to process and published.
    void requestSelection(int32_t k);
    // Mode parameter id (1 to N) updated: a value of 0, its button pressed,
    // requests output id - 1.
    void takeModeButton(int32_t id, Parameter* parameter);

    const int32_t outputs;
    // Handed from parameterUpdate to process; -1 for none.
    std::atomic<int32_t> requestedSelection{-1};
    // What the posted publication publishes; written by process.
    std::atomic<int32_t> publishedSelection{0};

private:
    std::atomic<bool> publicationPosted{false};
};

} // namespace zentor
