#pragma once
// The creators that turn value signals into MIDI messages on channel 1, one
// frame at a time: control changes (7-bit, 14-bit pairs, or one input per
// controller), polyphonic aftertouch, channel pressure, pitch bend, program
// change and raw three-byte messages. A message is made on a trigger
// (trunc(sample) == 1) or, with "Auto-detect value changes in inputs", when
// the converted value differs from the last one sent; most creators make at
// most as many messages a block as a MIDI cable carries.
//
// Data bytes are limited to 0..127 (the raw status to 0..255) before the
// byte is taken, and a NaN input reads 0. Every made message goes into the
// output at its frame, or later when an earlier frame would break the
// port's frame order.
//
// Threads: parameterUpdate (any thread) writes the switches and asks for a
// reset of the last-sent table, which process (processing thread) carries
// out at the start of its next block; the tables belong to process.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDICreatorBase : public Trunel
{
public:
    void initialize() override;
    void postDSPInfoChanged() override;
    int32_t getEventLimit() const { return eventLimit; }

protected:
    // limitFactor 0: no limit on the messages of a block.
    explicit MIDICreatorBase(int limitFactor);
    // For a creator whose only switch, id 0, is "Auto-detect": takes it on
    // its change or once the channels exist, asking for a reset of the
    // last-sent table when `resets`.
    void updateAutoDetect(int32_t id, bool resets);
    // The room a block's messages need once eventLimit is known.
    virtual size_t outputRoom() const;
    // Called by initialize, with processing stopped.
    virtual void resetTables() {}
    // True once per reset request; process then clears its table.
    bool takeReset() { return resetRequested.exchange(false, std::memory_order_acquire); }
    void requestReset() { resetRequested.store(true, std::memory_order_release); }
    // Output 0 takes one message for each frame of the block whose trigger
    // is on or, with auto-detect, whose value differs from the last sent:
    // read(frame) gives the value, changed(value) compares it with the last
    // sent, send(value) makes the message and keeps the value as sent. At
    // most `most` messages a block. Processing thread.
    template <class Read, class Changed, class Send>
    void createPerFrame(const float* trigger, int32_t most, Read read, Changed changed, Send send);

    int32_t eventLimit = 1;
    std::atomic<bool> autoDetect{true};

private:
    void updateLimit();

    int limitFactor;
    std::atomic<bool> resetRequested{false};
};

// A creator whose one switch, id 0, is "Auto-detect" (on by default) and
// whose inputs are named from a list.
class MIDISwitchedCreator : public MIDICreatorBase
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;

protected:
    // One input for each of the `inputs` names; a change of the switch asks
    // for a reset of the last-sent table when `resets`.
    MIDISwitchedCreator(int limitFactor, const char* name, const char* const* inputNames, int32_t inputs,
                        bool resets);

private:
    const char* const* inputNames;
    const int32_t inputs;
    const bool resets;
};

class MIDICCCreator : public MIDICreatorBase
{
public:
    enum Parameters
    {
        ParameterFourteenBit = 0,
        ParameterAutoDetect = 1
    };
    enum Inputs
    {
        InputController = 0,
        InputValue = 1,
        InputTrigger = 2
    };

    MIDICCCreator();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    void resetTables() override;
    void processSevenBit();
    void processFourteenBit(uint32_t frames);

    int32_t lastSent[128] = {};
    std::atomic<bool> fourteenBitMode{false};
};

class MIDICCCreatorMulti : public MIDICreatorBase
{
public:
    MIDICCCreatorMulti();
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    void resetTables() override;

    int32_t lastSent[128] = {};
};

class MIDIAftertouchCreator : public MIDISwitchedCreator
{
public:
    enum Inputs
    {
        InputNote = 0,
        InputValue = 1,
        InputTrigger = 2
    };

    MIDIAftertouchCreator();
    // Processing thread.
    void process() override;

private:
    void resetTables() override;

    int32_t lastSent[128] = {};
};

class MIDIChannelPressureCreator : public MIDISwitchedCreator
{
public:
    enum Inputs
    {
        InputValue = 0,
        InputTrigger = 1
    };

    MIDIChannelPressureCreator();
    // Processing thread.
    void process() override;

private:
    int32_t lastSent = 0;
};

class MIDIPitchbendCreator : public MIDISwitchedCreator
{
public:
    enum Inputs
    {
        InputValue = 0,
        InputTrigger = 1
    };

    MIDIPitchbendCreator();
    // Processing thread.
    void process() override;

private:
    int32_t lastSent = -1;
};

class MIDIProgramChangeCreator : public MIDISwitchedCreator
{
public:
    enum Inputs
    {
        InputProgram = 0,
        InputTrigger = 1
    };

    MIDIProgramChangeCreator();
    // Processing thread.
    void process() override;

private:
    size_t outputRoom() const override;

    int32_t lastSent = -1;
};

class MIDIMessageCreator : public MIDISwitchedCreator
{
public:
    enum Inputs
    {
        InputStatus = 0,
        InputData1 = 1,
        InputData2 = 2,
        InputTrigger = 3
    };

    MIDIMessageCreator();
    // Processing thread.
    void process() override;

private:
    uint8_t lastBytes[3] = {};
};

} // namespace zentor
