#pragma once
// What the tests of the MIDI-to-parameter family share: events written by
// hand, a target module that records the values it is told of, and
// parameter reads and links.

#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <cstdint>
#include <vector>

namespace zentor::test
{

inline MIDIEvent midiBytes(uint8_t status, uint8_t data1, uint8_t data2)
{
    return makeMIDIEvent(status, data1, data2, 0);
}

inline double valueOf(ParameterSource& module, int32_t id)
{
    double value = -1.0;
    Parameter* parameter = module.getParameter(id);
    if (parameter)
        parameter->getValue(value);
    return value;
}

// Parameter 0 "Level" (0 to 1, step 0.001): every update it hears is
// recorded, without allocating up to 256 of them.
class RecordingTarget : public Trunel
{
public:
    RecordingTarget()
    {
        setTypeId("com.zentor.test.RecordingTarget");
        addNumber(0, "Level").range(0.0, 1.0).step(0.001).decimals(3);
        heard.reserve(256);
    }
    void process() override {}
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        if (id == 0 && heard.size() < heard.capacity())
            heard.push_back(valueOf(*this, 0));
    }
    Parameter* level() { return getParameter(0); }

    std::vector<double> heard;
};

inline bool linkParameters(Parameter* producer, Parameter* listener)
{
    return ParameterPool::instance().linkParameters(producer, listener, nullptr, true);
}

} // namespace zentor::test
