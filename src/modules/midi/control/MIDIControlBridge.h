#pragma once
// The clocked bridge shared by the MIDI-to-parameter modules. The form
// without outputs is never pulled by the graph, so it sits on the
// post-block list of its clock (the DSP settings' own clock inside a DSP
// adapter, the instance's otherwise) and, after every block in which its
// mode is "Processing", gathers its own inputs and decodes the events of its
// MIDI input. The passthrough form has a MIDI output, is pulled like any
// module, decodes its input and copies every input event to its output; a
// single cable's events it reads in its source's list.
//
// Threads: construction, initialize, the settings change and destruction
// run on the GUI thread; tick on the thread that drives the clock; process
// on a processing thread. decode neither allocates nor blocks.

#include "engine_records/ClockListener.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <cstdint>

namespace zentor
{

template <class Base> class MIDIControlBridge : public Base, public ClockListener
{
public:
    ~MIDIControlBridge() override { clock.leave(*this); }

    bool isPassthrough() const { return passthrough; }
    const ClockRegistration& clockRegistration() const { return clock; }

    // The passthrough form's output keeps room for a whole input list.
    void initialize() override
    {
        Base::initialize();
        if (!passthrough)
            clock.join(*this);
        else
            this->getMIDIOut(0).reserve(Trunel::kMIDIInputRoom);
    }

    void preDSPInfoChanged() override
    {
        Base::preDSPInfoChanged();
        clock.beforeSettingsChange();
    }

    void postDSPInfoChanged() override
    {
        Base::postDSPInfoChanged();
        if (!passthrough)
            clock.afterSettingsChange(*this);
        else
            this->getMIDIOut(0).reserve(Trunel::kMIDIInputRoom);
    }

    // Post-block list, form without outputs.
    void tick(uint64_t samplePosition, bool) override
    {
        if (passthrough || this->getProcessingMode() != ProcessingModeProcess || !this->isActive() ||
            !readyToTick())
            return;
        this->gatherInputs(CycleStamp(samplePosition), true);
        decode(this->readMIDIIn(0));
    }

    // Passthrough form; the base empties the output before.
    void process() override
    {
        const MIDIEventBuffer& in = this->readMIDIIn(0);
        decode(in);
        if (passthrough)
        {
            MIDIEventBuffer& out = this->getMIDIOut(0);
            out.insert(out.end(), in.begin(), in.end());
        }
    }

protected:
    // One MIDI input, one MIDI output for the passthrough form; no MIDI
    // learn, randomize, mutate or presets.
    explicit MIDIControlBridge(bool passthroughForm)
        : passthrough(passthroughForm), clock(*this, ClockRegistration::List::PostBlock)
    {
        this->addMIDIInputs(1);
        if (passthrough)
        {
            this->addMIDIOutputs(1);
            this->setReadsMIDIInPlace(true);
        }
        this->setCapabilityFlags(
            this->getCapabilityFlags() &
            ~(TrunelFlags::MidiLearn | TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    }

    // The type identifier, with "1" for the passthrough form.
    void setTypes(const char* identifier, const char* name)
    {
        this->setTypeId(std::string(identifier) + (passthrough ? "1" : ""));
        this->setTypeName(name);
    }

    // One block's events of MIDI input 1. Processing thread.
    virtual void decode(const MIDIEventBuffer& events) = 0;
    // Whether a tick decodes: by default only with a cable on the MIDI input.
    virtual bool readyToTick() const { return this->isChannelConnected(ChannelDirectionInput, 0); }

    const bool passthrough;

private:
    ClockRegistration clock;
};

} // namespace zentor
