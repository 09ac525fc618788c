#pragma once
// Counts whole numbers from a minimum to a maximum, advancing once every N
// samples (N from the first input, read once per block), and starting over
// at the minimum after the maximum. A reset input whose truncation is 1
// holds the counter at the minimum.
//
// Threads: parameterUpdate writes the bounds and asks for the current value
// to be brought within them (atomic words); the processing thread owns the
// count and applies that request at its next block or value.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class Counter : public Trunel
{
public:
    enum Parameters
    {
        ParameterMinValue = 0,
        ParameterMaxValue = 1
    };

    Counter();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    ContainedGUI* createGUI(wxWindow* window) override;
    // Processing thread.
    void process() override;
    void computeValues() override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

private:
    // The bounds' requests, then one sample; returns the output.
    void applyBoundRequests();
    float advance(float reset);

    std::atomic<int32_t> minimum{1};
    std::atomic<int32_t> maximum{16};
    // Set by parameterUpdate: raise the count to the minimum, lower it to
    // the maximum.
    std::atomic<bool> raiseToMinimum{false};
    std::atomic<bool> lowerToMaximum{false};
    int32_t current = 0;
    int64_t subCounter = 1;
    int32_t interval = 1;
};

} // namespace zentor
