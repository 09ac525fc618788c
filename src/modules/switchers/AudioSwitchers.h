#pragma once
// The audio switchers: one input (or stereo pair) to exactly one of N outputs
// (pairs); every other output carries silence. The output is chosen by
// "Active Output", by writing 0 into an output's "Processing Mode Output k",
// or by a program change on the MIDI input (program modulo N). With "Use fade
// windows" on, a switch crossfades over the fade table of the DSP settings.
//
//   AudioSwitcher   mono, 16 outputs; "Use fade windows" has id 17.
//   AudioSwitcher2  N outputs, mono or stereo; "Use fade windows" has id 129.
//                   Its stereo form clears an unselected channel in the
//                   steady state only when a cable leaves it.
//
// Every switch publishes the selection into "Active Output" and the mode
// parameters, so that links, OSC and the editor follow.
//
// Threads. parameterUpdate (any thread) publishes at once and hands the
// switch to process as one atomic word, as it does the end of every fade when
// "Use fade windows" changes; the selection, marks and fades themselves are
// process's. A switch made by process (a program change) or a catch-up after
// skipped cycles is published on the GUI thread: process posts a module
// command, since publishing allocates and calls into linked modules.

#include "modules/switchers/SwitcherBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zentor
{

class AudioSwitcherBase : public SwitcherBase
{
public:
    int32_t fadesParameterId() const { return fadesId; }

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void initialize() override;
    // Processing thread.
    void process() override;

protected:
    AudioSwitcherBase(int32_t outputs, bool stereo, int32_t fadesParameterId);

    const bool stereo;

private:
    // Processing thread.
    void switchTo(int32_t index);
    void cancelFades();
    void clearOutput(int32_t output, uint32_t frames, bool onlyConnected);
    void copyInput(int32_t output, uint32_t frames);
    void fadeOutput(int32_t output, uint32_t frames);

    const int32_t fadesId;
    std::atomic<bool> fadesRequestedOff{false};
    std::atomic<bool> useFadeWindows{false};
    // Processing thread.
    int32_t selected = 0;
    int32_t previous = 0;
    bool ranBefore = false;
    CycleStamp lastStamp = 0;
    std::vector<uint8_t> leftMarks;
    std::vector<int32_t> fadeStates;
    std::vector<uint32_t> fadePositions;
};

class AudioSwitcher final : public AudioSwitcherBase
{
public:
    AudioSwitcher();
};

class AudioSwitcher2 final : public AudioSwitcherBase
{
public:
    explicit AudioSwitcher2(int outputs, bool stereo = false);
    void nameChannels() override;
};

} // namespace zentor
