#pragma once
// A bank of 8, 16, 32, 64 or 96 numbers ("Value   0" ...), each sent out on
// an output of its own, or, in the indexed form, the one whose position the
// single input gives (truncated toward zero; 0.0 outside the bank).
//
// Threads: parameterUpdate stores a value on the thread that changed it;
// process reads the values as atomic words from the next block on.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zentor
{

class VariablesMulti : public Trunel
{
public:
    VariablesMulti(unsigned int count, bool indexed);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    // GUI thread: the bank's panel from the module-panel factory; the
    // generic panel when none is installed.
    ContainedGUI* createGUI(wxWindow* window) override;

    int32_t getCount() const { return count; }
    bool isIndexed() const { return indexed; }
    double getValue(int32_t index) const { return values[size_t(index)].load(std::memory_order_relaxed); }

private:
    void readValue(int32_t index);

    int32_t count;
    bool indexed;
    std::unique_ptr<std::atomic<double>[]> values;
};

} // namespace zentor
