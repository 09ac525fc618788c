/*
 * Turns per-note values stored by the editor into MIDI notes, one event for each note whose value
 * differs from the one last sent. setParticleHit stores a value and raises a flag; process lowers
 * the flag, compares the values with its own record and writes the changes at frame 0. The latest
 * value is what counts: one that changes and returns between two blocks sends nothing.
 */
#include "modules/sequencers/MIDIParticleArpegiator.h"

#include "foundation/MIDIEvent.h"
#include "model/editors/EditorHost.h"

namespace zentor
{

MIDIParticleArpegiator::MIDIParticleArpegiator()
{
    for (auto& value : current)
        value.store(0, std::memory_order_relaxed);
    setTypeName("MIDI Particle Arpegiator");
    setName("MIDI Particle Arpegiator");
    addMIDIOutputs(1);
    addNumber(ParameterNumParticles, "Num Particles").range(0, 127).step(1).decimals(0).defaultValue(64);
    addNumber(ParameterFlow, "Flow").range(0, 100).step(0.01).decimals(3).defaultValue(50);
    addNumber(ParameterGravity, "Gravity").range(-10, 0).step(0.01).decimals(3).defaultValue(-5);
    addToggle(ParameterShowBalls, "Show Balls").defaultValue(true);
    addToggle(ParameterSpectrumColors, "Spectrum Colors/Blue").defaultValue(true);
    addToggle(ParameterFountain, "Fountain/Waterfall");
    addNumber(ParameterPointSize, "Point Size").range(0, 10).step(0.01).decimals(3).defaultValue(5);
}

MIDIParticleArpegiator::~MIDIParticleArpegiator()
{
    closeGUI();
}

int MIDIParticleArpegiator::setParticleHit(int index, int value)
{
    if (index >= 0 && index < kNotes)
    {
        current[index].store(int8_t(value), std::memory_order_relaxed);
        // The release pairs with the acquire exchange in process: a block that sees the flag also
        // sees the value stored before it.
        hit.store(true, std::memory_order_release);
    }
    return index;
}

ContainedGUI* MIDIParticleArpegiator::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDIParticleArpegiatorGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

void MIDIParticleArpegiator::initialize()
{
    for (int i = 0; i < kNotes; ++i)
    {
        current[i].store(0, std::memory_order_relaxed);
        lastSent[i] = 0;
    }
    // One pass adds at most one event per note, so kNotes covers a change of them all.
    getMIDIOut(0).reserve(kNotes);
}

void MIDIParticleArpegiator::process()
{
    // A plain load first: most blocks bring no hit. A hit stored after the
    // exchange raises the flag again for the next block.
    if (!hit.load(std::memory_order_relaxed) || !hit.exchange(false, std::memory_order_acquire))
        return;
    MIDIEventBuffer& out = getMIDIOut(0);
    for (int i = 0; i < kNotes; ++i)
    {
        // From 0 to 127 gives a note-on of velocity 127, back to 0 a note-off; 127 to 90 gives
        // another note-on.
        const int8_t value = current[i].load(std::memory_order_relaxed);
        if (value == lastSent[i])
            continue;
        out.push_back(makeMIDIEvent(value != 0 ? MIDIStatus::NoteOn : MIDIStatus::NoteOff, uint8_t(i),
                                    uint8_t(value), 0));
        lastSent[i] = value;
    }
}

} // namespace zentor
