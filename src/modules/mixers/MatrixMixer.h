#pragma once
// The matrix mixer: N inputs to N outputs, each output the sum of every
// input weighted by its cell's gain (parameter j + i N for input i and
// output j, shown in decibels). Every cell change glides linearly over
// gainRampLength samples; a new matrix fades every cell in from silence.
// The stereo form treats its ports as N pairs with one gain per cell.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// hands the cell's target over (an atomic target and a flag); process runs
// on the processing thread, which owns the gains, steps and countdowns and
// prepares each ramp.

#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <memory>
#include <vector>

namespace zentor
{

class MatrixMixer : public Trunel, public CellGrid
{
public:
    MatrixMixer(unsigned int size, bool stereo);
    ~MatrixMixer() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    // The panel "MatrixMixerGUI" from the installed module-panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;
    void initialize() override;

    // For the panel: knob rows, columns and the id step between neighbours.
    int32_t getInputCount() const { return int32_t(size); }
    int32_t getOutputCount() const { return int32_t(size); }
    int32_t getParameterStride() const { return 1; }
    int32_t gridRows() const override { return getInputCount(); }
    int32_t gridColumns() const override { return getOutputCount(); }
    int32_t firstCellParameterId() const override { return 0; }
    int32_t parametersPerCell() const override { return getParameterStride(); }

    // For tests: the gain applied now to the cell.
    double getCurrentGain(int input, int output) const
    {
        return cells[size_t(input) * size + size_t(output)].current;
    }

private:
    struct Cell
    {
        double current = 0.0;
        double target = 0.0;
        double step = 0.0;
        int32_t countdown = 0;
        bool ramping = false;
    };

    void takeTargets();
    // Adds input `in` times the cell's gain into `out` for the block.
    void mixCell(Cell& cell, const float* in, float* out, uint32_t frames, bool lastChannel);

    const unsigned int size;
    const bool stereo;
    int32_t rampLength = 256;
    std::vector<Cell> cells;
    // Handed over by parameterUpdate.
    std::unique_ptr<std::atomic<double>[]> targets;
    std::unique_ptr<std::atomic<bool>[]> changed;
    std::atomic<uint32_t> changes{0};
    uint32_t seenChanges = 0;
};

} // namespace zentor
