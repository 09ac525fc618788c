#pragma once
// The matrix sequencer: a grid of cells, each with a switch and a value,
// stepped by two audio-rate position signals (row and column; the integer
// part of the magnitude picks the index, values outside the grid are
// ignored). Entering a cell lights its "Active Pos"; the value variant
// outputs the cell's value scaled into [minimum, maximum] with a one-frame
// trigger and a gate (both 0 in a disabled cell); the MIDI variant ends
// the sounding note and plays the cell's note, scaled into the note range,
// at velocity 127 on channel 1.
//
// Cell b = 20 + (row x columns + column) x 10 has "Enable" (b), "Value"
// (b + 1) and "Active Pos" (b + 2).
//
// Threads. The switches, values and bounds are mirrored into atomics;
// parameterUpdate (GUI thread) then stores what each cell gives, from
// them, in an atomic word that process (processing thread) reads when it
// enters the cell. process publishes the addressed
// cell in an atomic and posts a module command once; the GUI thread then
// switches the "Active Pos" parameters and fires them.

#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{

class MatrixSequencer : public Trunel, public CellGrid
{
public:
    enum Parameters
    {
        ParameterMinimum = 0,
        ParameterMaximum = 1
    };
    enum Variant : uint32_t
    {
        VariantValue = 0,
        VariantMIDI = 1
    };

    static constexpr int32_t kFirstCellParameterId = 20;
    static constexpr int32_t kParametersPerCell = 10;
    static constexpr char kPublishActiveCommand[] = "MATRIXSEQ_publishActive";

    MatrixSequencer(unsigned int rows = 4, unsigned int columns = 4, unsigned int variant = VariantValue);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // The scaled value, or the note name, of a cell's "Value".
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    void nameChannels() override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    // The panel "MatrixSequencerGUI" from the installed module-panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;

    uint32_t getRows() const { return rows; }
    uint32_t getColumns() const { return columns; }
    int32_t getFirstCellParameterId() const { return kFirstCellParameterId; }
    int32_t getParametersPerCell() const { return kParametersPerCell; }
    int32_t gridRows() const override { return int32_t(rows); }
    int32_t gridColumns() const override { return int32_t(columns); }
    int32_t firstCellParameterId() const override { return kFirstCellParameterId; }
    int32_t parametersPerCell() const override { return kParametersPerCell; }
    uint32_t getVariant() const { return variant; }
    // The cell parameter ids of row r, column c (from 0).
    int32_t enableId(uint32_t row, uint32_t column) const
    {
        return kFirstCellParameterId + int32_t(row * columns + column) * kParametersPerCell;
    }
    // The "Active Pos" id the processing side addressed last, or -1.
    int32_t getAddressedParameter() const { return addressed.load(std::memory_order_acquire); }

private:
    // Processing thread: true when the addressed cell changed at this frame.
    // The integer part of a position's magnitude is its index; NaN and
    // magnitudes beyond the grid fail the comparison before any cast.
    bool address(float rowPosition, float columnPosition)
    {
        bool changed = false;
        const float r = std::fabs(rowPosition);
        if (r < float(rows) && uint32_t(r) != currentRow)
        {
            currentRow = uint32_t(r);
            changed = true;
        }
        const float c = std::fabs(columnPosition);
        if (c < float(columns) && uint32_t(c) != currentColumn)
        {
            currentColumn = uint32_t(c);
            changed = true;
        }
        return changed;
    }
    // Processing thread: the first frame of [begin, end) at which the
    // positions address another cell (as address would find), or end.
    uint32_t sameCellUntil(const float* rowIn, const float* columnIn, uint32_t begin, uint32_t end) const;
    void enter();
    // The cell's output word from its switch, its value and the bounds,
    // and its publication. Parameter side (the GUI thread, or a thread that
    // sets a linked parameter).
    uint64_t cellWord(uint32_t cell) const;
    void publishCell(uint32_t cell);

    // What a block reads, together: the grid, the cells' output words and
    // the processing side's state.
    alignas(64) uint32_t rows;
    uint32_t columns;
    uint32_t variant;
    // Per cell, what entering it gives: bit 32 the switch, the low bits the
    // scaled value as a float (value variant) or the note (MIDI variant).
    // One word, so the processing side never sees a switch and a value of
    // different edits.
    std::unique_ptr<std::atomic<uint64_t>[]> cellOutputs;

    // Processing thread.
    uint32_t currentRow = 0;
    uint32_t currentColumn = 0;
    float outputValue = 0.0f;
    float outputGate = 0.0f;
    int32_t soundingNote = -1;

    std::atomic<int32_t> addressed{-1};
    std::atomic<bool> publicationPosted{false};
    // GUI thread: the "Active Pos" that is on. Parameter side: the cells'
    // switches and values, and the bounds (read by the display too).
    int32_t activeParameter = -1;
    std::unique_ptr<std::atomic<bool>[]> cellEnabled;
    std::unique_ptr<std::atomic<double>[]> cellValue;
    std::atomic<double> minimum{0.0};
    std::atomic<double> maximum{1.0};
};

} // namespace zentor
