#pragma once
// "MIDI To Value": one controller, or the note numbers of note-ons, on one
// channel, as a signal between 0 and 1 that glides towards each new value
// with a one-pole smoother ("Smoothing" is the time to cover 99% of a step).
// A new value already governs the frames before its own event, from the
// previous event (or the block start) on. "Learn" takes the controller (or
// notes) and the channel from the next control change or note-on.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// writes the mirror words; process reads them once per event and, while
// learning, writes them itself and posts a command so that the GUI thread
// sets the parameters (handleCommand). The smoother state belongs to the
// processing thread; a "Use Notes" switched off reaches it as a request.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class MIDIToValue : public Trunel
{
public:
    enum Parameters
    {
        ParameterCC = 0,
        ParameterUseNotes = 1,
        ParameterChannel = 2,
        ParameterSmoothing = 3,
        ParameterLearn = 4
    };

    MIDIToValue();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    // GUI thread: sets the parameters a learn caught.
    bool handleCommand(const std::string& command, const std::string& argument) override;

    float getCoefficient() const { return coefficient.load(std::memory_order_relaxed); }
    float getCurrent() const { return current; }

private:
    void computeCoefficient();
    void learnFrom(const MIDIEvent& event);

    std::atomic<int32_t> ccNumber{0};
    std::atomic<int32_t> channel{0};
    std::atomic<bool> useNotes{false};
    std::atomic<bool> learn{false};
    std::atomic<float> smoothingMs{500.0f};
    std::atomic<float> coefficient{0.0f};
    std::atomic<bool> targetResetRequested{false};
    // Set while handleCommand fires the learned parameters: no target reset.
    bool applyingLearn = false;
    float current = 0.0f;
    float target = 0.0f;
};

} // namespace zentor
