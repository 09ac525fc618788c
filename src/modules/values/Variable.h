#pragma once
// The variable: one number ("Value"), or one integer in its integer form,
// sent out on every sample. A block whose first sample already holds the
// value is not written again.
//
// Threads: parameterUpdate stores the value on the thread that changed it;
// process and computeValues read it as one atomic word from the next block on.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class Variable : public Trunel
{
public:
    // The integer form holds an integer "Value" with a user range of 0 to 100.
    Variable(bool integer, int unused = 0);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;
    void computeValues() override;
    // GUI thread: the variable panel from the module-panel factory; the
    // generic panel when none is installed.
    ContainedGUI* createGUI(wxWindow* window) override;

    double getValue() const { return value.load(std::memory_order_relaxed); }

private:
    bool integer;
    std::atomic<double> value{0.0};
    std::atomic<float> output{0.0f};
};

} // namespace zentor
