#pragma once
// A MIDI generator driven by its editor's particle simulation: the editor
// reports a hit value per particle (127 when it bounces, 0 when it comes to
// rest) and every change of a value becomes a note-on or note-off whose note
// number is the particle's index, at the start of the next block. The
// parameters only configure the editor's simulation.
//
// Threads: setParticleHit runs on the GUI thread, process on the processing
// thread; the current values are atomic bytes, raised after each store by
// a flag that lets a block without hits skip the comparison; the values last
// sent belong to the processing thread.

#include "model/editors/ParticleHitTarget.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIParticleArpegiator : public Trunel, public ParticleHitTarget
{
public:
    enum Parameters
    {
        ParameterNumParticles = 0,
        ParameterFlow = 1,
        ParameterGravity = 2,
        ParameterShowBalls = 3,
        ParameterSpectrumColors = 4,
        ParameterFountain = 5,
        ParameterPointSize = 6
    };

    static constexpr int kNotes = 128;

    MIDIParticleArpegiator();
    // Closes the editor while this is still whole: closing it releases the
    // sounding particles through setParticleHit.
    ~MIDIParticleArpegiator() override;

    // GUI thread: stores the value of a particle; an index outside 0..127 is
    // ignored. Returns the index.
    int setParticleHit(int index, int value) override;
    // The panel "MIDIParticleArpegiatorGUI" from the module panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;

    void initialize() override;
    // Processing thread.
    void process() override;

private:
    std::atomic<bool> hit{false};
    std::atomic<int8_t> current[kNotes];
    int8_t lastSent[kNotes] = {};
};

} // namespace zentor
