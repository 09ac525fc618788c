// The matrix sequencers on the bench: cells addressed by the row and column
// position inputs, the value variant's value, trigger and gate, the MIDI
// variant's notes, the "Active Pos" indicators, the cells' parameters and
// their display, and what a patch keeps.

#include "modules/sequencers/MatrixSequencer.h"
#include "foundation/MIDIEvent.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zentor::test
{
namespace
{

// A bench with one matrix sequencer and helpers that address cells by zero-based row and column.
// In each cell the enable parameter has the base id, the value the next one and "Active Pos" the
// one after. Tests set cells, drive audio inputs 0 (row) and 1 (column), run blocks of 64 frames
// and read the outputs: 0 is the value, 1 the trigger and 2 the gate.
struct MatrixBench
{
    explicit MatrixBench(const char* type = "com.zentor.MatrixSequencer_4") : bench(48000, 64)
    {
        matrix = &dynamic_cast<MatrixSequencer&>(bench.create(type));
    }
    int32_t id(uint32_t row, uint32_t column) const { return matrix->enableId(row, column); }
    void setValue(uint32_t row, uint32_t column, double value)
    {
        bench.setParameter(id(row, column) + 1, value);
    }
    void setEnabled(uint32_t row, uint32_t column, bool on)
    {
        bench.setParameter(id(row, column), on ? 1.0 : 0.0);
    }
    bool on(int32_t parameterId) const
    {
        bool value = false;
        bench.module().getParameter(parameterId)->getValue(value);
        return value;
    }
    // The ids of the "Active Pos" parameters that are on.
    std::vector<int32_t> activePositions() const
    {
        std::vector<int32_t> ids;
        for (uint32_t r = 0; r < matrix->getRows(); ++r)
            for (uint32_t c = 0; c < matrix->getColumns(); ++c)
                if (on(id(r, c) + 2))
                    ids.push_back(id(r, c) + 2);
        return ids;
    }

    ModuleBench bench;
    MatrixSequencer* matrix = nullptr;
};

// The sign and the fraction are dropped: -2.7 addresses row 2 and 3.99 row 3. A magnitude of 4 or
// more, an infinity or a NaN addresses row 0 and leaves the column as it is.
TEST(MatrixSequencer, PositionsAddressTheCellOfTheirIntegerMagnitude)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float row;
        uint32_t expectedRow; // the column input is 1
    } cases[] = {{-2.7f, 2}, {3.99f, 3}, {1.0f, 1},   {4.0f, 0},
                 {nan, 0},   {1e30f, 0}, {-1e30f, 0}, {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        MatrixBench m;
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t col = 0; col < 4; ++col)
                m.setValue(r, col, (r * 4 + col) / 16.0);
        m.bench.setAudioInput(0, c.row);
        m.bench.setAudioInput(1, 1.0f);
        m.bench.run(2);
        EXPECT_EQ(m.matrix->getAddressedParameter(), m.id(c.expectedRow, 1) + 2);
        EXPECT_FLOAT_EQ(m.bench.output(0).back(), (c.expectedRow * 4 + 1) / 16.0f);
        EXPECT_EQ(m.bench.output(2).back(), 1.0f);
    }
}

// The enabled cell's 0.75 on the range -2 to 2 is -2 + 0.75 * 4 = 1. The disabled cell, addressed
// from frame 10 to 19, gives a plain 0 and not the minimum of -2. The trigger lasts one frame and
// comes on entering the enabled cell, at 0 and again at 20, but not at 10.
TEST(MatrixSequencer, ADisabledCellGivesValueAndGateZeroWithoutTrigger)
{
    MatrixBench m;
    m.bench.setParameter(MatrixSequencer::ParameterMinimum, -2.0);
    m.bench.setParameter(MatrixSequencer::ParameterMaximum, 2.0);
    m.setValue(0, 1, 0.75);
    m.setEnabled(0, 2, false);
    m.bench.setAudioInput(1, [](uint64_t f) { return f < 10 ? 1.0f : f < 20 ? 2.0f : 1.0f; });
    m.bench.run(1);
    const std::vector<float>& value = m.bench.output(0);
    const std::vector<float>& trigger = m.bench.output(1);
    const std::vector<float>& gate = m.bench.output(2);
    for (size_t f = 0; f < 30; ++f)
    {
        const bool inside = f < 10 || f >= 20;
        EXPECT_EQ(value[f], inside ? 1.0f : 0.0f) << f;
        EXPECT_EQ(gate[f], inside ? 1.0f : 0.0f) << f;
        EXPECT_EQ(trigger[f], f == 0 || f == 20 ? 1.0f : 0.0f) << f;
    }
}

TEST(MatrixSequencer, AValueChangedInTheAddressedCellWaitsForItsNextEntry)
{
    MatrixBench m;
    m.setValue(0, 1, 0.5);
    m.setValue(0, 2, 0.9);
    // The column changes at 128 and 192, both block starts. The new value is set after the first
    // block, while the cell has another 64 frames to go.
    m.bench.setAudioInput(1, [](uint64_t f) { return f < 128 ? 1.0f : f < 192 ? 2.0f : 1.0f; });
    m.bench.run(1);
    m.setValue(0, 1, 0.25);
    m.bench.run(1);
    EXPECT_EQ(m.bench.output(0)[127], 0.5f) << "the cell keeps the value it was entered with";
    // These two blocks hold the visit to the other cell and the return at 192, where the changed
    // value is first heard together with a new trigger.
    m.bench.run(2);
    EXPECT_EQ(m.bench.output(0)[191], 0.9f);
    EXPECT_EQ(m.bench.output(0)[192], 0.25f);
    EXPECT_EQ(m.bench.output(1)[192], 1.0f);
}

// The value is scaled to a note number: 36 + 0.5 * 48 = 60, and 1.0 gives 84. A note ends with a
// note-on of velocity 0, sent ahead of the next note's start on the same frame, as at 10. The
// disabled cell at 20 ends the note and starts none, and the last note is still held when the
// block ends.
TEST(MatrixSequencer, TheMIDIVariantEndsTheNoteWhereTheNextCellStarts)
{
    MatrixBench m("com.zentor.MIDIMatrixSequencer_4");
    m.bench.setParameter(MatrixSequencer::ParameterMinimum, 36.0);
    m.bench.setParameter(MatrixSequencer::ParameterMaximum, 84.0);
    m.setValue(0, 1, 0.5);
    m.setValue(0, 2, 1.0);
    m.setEnabled(0, 3, false);
    m.bench.setAudioInput(1, [](uint64_t f) { return f < 10 ? 1.0f : f < 20 ? 2.0f : f < 30 ? 3.0f : 1.0f; });
    m.bench.run(1);
    std::vector<std::vector<int64_t>> seen;
    for (const MIDIEvent& e : m.bench.midiOutput(0))
        seen.push_back({e.status, e.data1, e.data2, e.frame});
    const std::vector<std::vector<int64_t>> expected = {
        {0x90, 60, 127, 0}, {0x90, 60, 0, 10}, {0x90, 84, 127, 10}, {0x90, 84, 0, 20}, {0x90, 60, 127, 30}};
    EXPECT_EQ(seen, expected);
}

TEST(MatrixSequencer, OneActivePosIsOnAtATime)
{
    MatrixBench m;
    m.bench.setAudioInput(0, [](uint64_t f) { return f < 64 ? 0.0f : 3.0f; });
    m.bench.setAudioInput(1, 2.0f);
    m.bench.run(1);
    // The indicators are read after the commands are delivered, since that is when a move made
    // while the block ran shows in the parameters.
    m.bench.deliverCommands();
    EXPECT_EQ(m.activePositions(), std::vector<int32_t>{m.id(0, 2) + 2});
    m.bench.run(1);
    EXPECT_LE(m.bench.deliverCommands(), 1u) << "one command for any number of moves";
    // A list with one id also proves that the earlier cell's indicator went off.
    EXPECT_EQ(m.activePositions(), std::vector<int32_t>{m.id(3, 2) + 2});
}

TEST(MatrixSequencer, CellsHaveTenIdsFromTwentyAndShowTheirScaledValue)
{
    MatrixBench big("com.zentor.MatrixSequencer_8");
    MatrixSequencer& m = *big.matrix;
    EXPECT_EQ(m.getRows(), 8u);
    EXPECT_EQ(m.getColumns(), 8u);
    EXPECT_EQ(m.getFirstCellParameterId(), 20);
    EXPECT_EQ(m.getParametersPerCell(), 10);
    // Names count from one while ids count from zero: 30 is the second cell of the first row, 20 +
    // 1 * 10. The cells use three of their ten ids, so 33 has no parameter.
    EXPECT_EQ(m.getParameter(30)->getName(), "R1 C2 Enable");
    EXPECT_EQ(m.getParameter(31)->getName(), "R1 C2 Value");
    EXPECT_EQ(m.getParameter(32)->getName(), "R1 C2 Active Pos");
    EXPECT_EQ(m.getParameter(33), nullptr);
    size_t cellParameters = 0;
    // Counts the parameters over the ids of all 64 cells; three in each make 192.
    for (int32_t id = 20; id < 20 + 64 * 10; ++id)
        cellParameters += m.getParameter(id) != nullptr;
    EXPECT_EQ(cellParameters, 192u);
    EXPECT_EQ(m.getParameter(0)->getName(), "Min Value");

    // The text shows the scaled value: -2 + 0.3 * 4 is -0.8, and 36 + 0.5 * 48 is note 60. Note
    // names take the octave as note / 12, so 60 is C5 and 127, which is 10 * 12 + 7, is G10.
    const struct
    {
        const char* type;
        double minimum;
        double maximum;
        double value;
        const char* shown;
    } cases[] = {
        {"com.zentor.MatrixSequencer_4", 0.0, 1.0, 1.0, "1.0"},
        {"com.zentor.MatrixSequencer_4", -2.0, 2.0, 0.3, "-0.800000"},
        {"com.zentor.MIDIMatrixSequencer_8", 36.0, 84.0, 0.5, "C5"},
        {"com.zentor.MIDIMatrixSequencer_8", 0.0, 127.0, 1.0, "G10"},
    };
    for (const auto& c : cases)
    {
        MatrixBench b(c.type);
        b.bench.setParameter(MatrixSequencer::ParameterMinimum, c.minimum);
        b.bench.setParameter(MatrixSequencer::ParameterMaximum, c.maximum);
        b.setValue(0, 0, c.value);
        std::string text;
        // Id 21 is the value parameter of the first cell, whose ids start at 20.
        b.matrix->getDisplayValue(b.matrix->getParameter(21), text);
        EXPECT_EQ(text, c.shown) << c.type << " " << c.value;
    }
}

TEST(MatrixSequencer, APatchKeepsEnableAndValueButNotActivePos)
{
    PatchRoundTrip patch;
    auto* made = new MatrixSequencer(8, 8, MatrixSequencer::VariantValue);
    made->setTypeId("com.zentor.MatrixSequencer_8");
    Trunel& m = patch.add(made);
    const int32_t b = made->enableId(2, 3);
    m.setParameterBool(m.getParameter(b), false);
    m.setParameterDouble(m.getParameter(b + 1), 0.25);
    // Switched on before saving, so that finding it off in the copy shows it was not kept.
    m.setParameterBool(m.getParameter(b + 2), true);
    Trunel* copy = patch.reopen();
    ASSERT_NE(copy, nullptr);
    // Each variable starts at a value other than the one expected, so a read that changes nothing
    // fails the test.
    bool enabled = true;
    bool active = true;
    double value = 0.0;
    copy->getParameter(b)->getValue(enabled);
    copy->getParameter(b + 1)->getValue(value);
    copy->getParameter(b + 2)->getValue(active);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(active);
}

} // namespace
} // namespace zentor::test
