// The waveform layer over synthetic audio: its strokes at each zoom, its
// lanes, markers and extent, the selection made with Shift and the edges,
// and what it does when its providers change or go.

#include "gui/timeline/TLLayerWave.h"

#include "TimelineFakes.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include <memory>

namespace zentor
{
namespace
{

using test::Cursors;
using test::RampBlocks;
using test::RecordingWaveHost;
using test::SyntheticAudio;

// A view 1000 columns wide, 254 pixels high: a mono lane's centre is row
// 127 and half lane 127.
constexpr int kViewWidth = 1010;
constexpr int kViewHeight = 254;

// Gives the row of a sample value in the 254 pixel mono lane: 1.0 lands on row 0, 0 on 127 and
// -1.0 on 254. The sign is turned before rounding, so a value exactly between two rows goes to the
// lower one on the screen.
int rowOf(double value)
{
    return int(std::floor(value * 127.0 * -1.0 + 0.5) + 127.0);
}

// The 2048 frames of the ramp give 64 columns at 32 samples a pixel, 128 at 16 and 32 at 64. Each
// zoom reads its strokes another way, so the expected rows come from peak bytes at 32 and 64 but
// from the raw floats at 16.
TEST(WaveLayer, StrokesArePeakPairsAtThirtyTwoRawSamplesBelowAndMergedPairsAbove)
{
    RampBlocks audio;
    RecordingWaveHost host;
    TLLayerWave layer(&host, false);
    layer.setAudioDataProvider(&audio);
    ASSERT_TRUE(layer.hasData());
    EXPECT_EQ(layer.getSamplesPerPixel(), 32);
    EXPECT_DOUBLE_EQ(layer.getTotalWidth(), 64.0);

    // 32: column k is pair k, each byte / 127 (row 127 - byte).
    layer.prepare(kViewWidth, kViewHeight, 0);
    ASSERT_EQ(layer.strokePoints(), 128);
    // The order inside a pair follows the order in the audio: even blocks rise first, odd blocks
    // fall first. Rounding is not symmetric, which is why both signs go through peak(): block 32
    // gives bytes 64 and -63, rows 63 and 190.
    for (int k = 0; k < 64; ++k)
    {
        const int sign = k % 2 == 0 ? 1 : -1;
        EXPECT_EQ(layer.strokes(0)[size_t(k) * 2].x, 5 + k);
        EXPECT_EQ(layer.strokes(0)[size_t(k) * 2].y, rowOf(RampBlocks::peak(k, sign) / 127.0)) << k;
        EXPECT_EQ(layer.strokes(0)[size_t(k) * 2 + 1].y, rowOf(RampBlocks::peak(k, -sign) / 127.0)) << k;
    }

    // '+': 16 and raw samples: the two extremes, then a column of zeros.
    layer.keyDown('+');
    EXPECT_EQ(layer.getSamplesPerPixel(), 16);
    EXPECT_DOUBLE_EQ(layer.getTotalWidth(), 128.0);
    layer.prepare(kViewWidth, kViewHeight, 0);
    ASSERT_EQ(layer.strokePoints(), 2 * 127) << "the last column stops where its frames would end";
    // Block 3 starts at frame 96, which is column 6 at 16 samples a pixel. Column 7 covers frames
    // 112 to 127, all zero, so both its points lie on the centre row.
    EXPECT_EQ(layer.strokes(0)[2 * 6].y, rowOf(-3.0 / 64.0)) << "block 3 falls first";
    EXPECT_EQ(layer.strokes(0)[2 * 6 + 1].y, rowOf(3.0 / 64.0));
    EXPECT_EQ(layer.strokes(0)[2 * 7].y, 127);
    EXPECT_EQ(layer.strokes(0)[2 * 7 + 1].y, 127);

    // '-' twice: 64, two pairs a column, smallest then largest.
    layer.keyDown('-');
    layer.keyDown(WXK_SUBTRACT);
    EXPECT_EQ(layer.getSamplesPerPixel(), 64);
    layer.prepare(kViewWidth, kViewHeight, 0);
    ASSERT_EQ(layer.strokePoints(), 2 * 31);
    // Column k merges pairs 2k and 2k + 1, and the odd block has the larger extremes. Column 0
    // therefore shows block 1, bytes -2 and 2, as rows 129 and 125. The order no longer depends on
    // which extreme came first.
    for (int k = 0; k < 31; ++k)
    {
        EXPECT_EQ(layer.strokes(0)[size_t(k) * 2].y, rowOf(RampBlocks::peak(2 * k + 1, -1) / 127.0)) << k;
        EXPECT_EQ(layer.strokes(0)[size_t(k) * 2 + 1].y, rowOf(RampBlocks::peak(2 * k + 1) / 127.0)) << k;
    }
    EXPECT_GE(host.extents, 4) << "each zoom tells the view of the new width";
}

TEST(WaveLayer, ZoomStopsAtItsEndsAndControlWithTheWheelZoomsOnlyVertically)
{
    RampBlocks audio;
    RecordingWaveHost host;
    TLLayerWave layer(&host, false);
    layer.setAudioDataProvider(&audio);
    // Each step doubles the samples per pixel, so 12 steps lead from 32 to 131072 and 17 lead from
    // there down to 1. Forty steps run well into either end, and one more key press checks that
    // the value stays put.
    for (int i = 0; i < 40; ++i)
        layer.zoomOut();
    EXPECT_EQ(layer.getSamplesPerPixel(), 131072);
    layer.keyDown('_');
    EXPECT_EQ(layer.getSamplesPerPixel(), 131072);
    for (int i = 0; i < 40; ++i)
        layer.keyDown(WXK_NUMPAD_ADD);
    EXPECT_EQ(layer.getSamplesPerPixel(), 1);
    layer.keyDown('=');
    EXPECT_EQ(layer.getSamplesPerPixel(), 1);

    // One step away from the lower end leaves horizontal zoom room in both directions. If the
    // wheel with Control changed it at all, the 2 checked below would move.
    layer.zoomOut();
    layer.setModifiers(LayerModifier::Control);
    for (int i = 0; i < 40; ++i)
        layer.wheelUp(0, 0);
    EXPECT_EQ(layer.getVerticalZoom(), 32);
    EXPECT_EQ(layer.getSamplesPerPixel(), 2);
    for (int i = 0; i < 40; ++i)
        layer.wheelDown(0, 0);
    EXPECT_EQ(layer.getVerticalZoom(), 1);
    EXPECT_EQ(layer.getSamplesPerPixel(), 2);
    // The layer keeps the modifiers it was last given, so Control has to be taken back before the
    // plain wheel is tried.
    layer.setModifiers(0);
    layer.wheelDown(0, 0);
    EXPECT_EQ(layer.getSamplesPerPixel(), 4) << "the plain wheel zooms horizontally";

    TLLayerWave empty(&host, false);
    empty.zoomIn();
    EXPECT_EQ(empty.getSamplesPerPixel(), 32) << "no zoom without data";
}

TEST(WaveLayer, LanesSplitTheHeightAndAtMostThirtyTwoChannelsShow)
{
    struct Row
    {
        uint32_t channels;
        int shown;
        std::vector<int> lines;
    };
    // A lane has a centre line, and neighbouring lanes have a divider between them, which makes 2
    // * shown - 1 lines. Two lanes in 400 pixels have centres 100 and 300 and the divider at 200;
    // 32 lanes give 63 lines. An empty list means that just the count is compared.
    const Row rows[] = {
        {2, 2, {100, 200, 300}},
        {40, 32, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.channels);
        RampBlocks audio(row.channels);
        RecordingWaveHost host;
        TLLayerWave layer(&host, false);
        layer.setAudioDataProvider(&audio);
        EXPECT_EQ(layer.channelCount(), row.shown);
        layer.prepare(kViewWidth, 400, 0);
        const std::vector<int> lines = layer.laneLines(400);
        EXPECT_EQ(int(lines.size()), 2 * row.shown - 1);
        if (!row.lines.empty())
        {
            EXPECT_EQ(lines, row.lines);
            // Silence at the first column of each lane lies on its centre.
            EXPECT_EQ(layer.strokes(0)[0].y, 100);
            EXPECT_EQ(layer.strokes(1)[0].y, 300);
        }
        for (uint32_t c = 32; c < row.channels; ++c)
            EXPECT_EQ(audio.getPeaksHolders(c), 0) << "channel " << c << " is not read";
    }
}

// 32000 frames: 1000 columns at 32 samples a pixel.
class WaveSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layer.setAudioDataProvider(&audio);
        layer.setLiveSelection(true);
        layer.prepare(kViewWidth, kViewHeight, 0);
    }
    // The modifiers go in before the event because the layer reads them from its own state, not
    // from the call. The prepare afterwards lays the view out again, so that the next event and
    // the edge positions work on the new selection.
    void press(int x, uint8_t modifiers)
    {
        layer.setModifiers(modifiers);
        layer.leftDown(x, 0);
        layer.prepare(kViewWidth, kViewHeight, 0);
    }
    void move(int x, uint8_t modifiers)
    {
        layer.setModifiers(modifiers);
        layer.mouseMovedTo(x, 0);
        layer.prepare(kViewWidth, kViewHeight, 0);
    }
    void release(int x, uint8_t modifiers)
    {
        layer.setModifiers(modifiers);
        layer.leftUp(x, 0);
        layer.prepare(kViewWidth, kViewHeight, 0);
    }

    // The layer holds pointers to the audio and the host. Members are destroyed in reverse order,
    // so both must stay declared above the layer to outlive it.
    SyntheticAudio audio{1, 32000};
    RecordingWaveHost host;
    TLLayerWave layer{&host, true};
    const uint8_t shift = LayerModifier::Shift;
};

// Columns start at x 5, so x 105 is column 100 of 1000, or 0.10, and x 55 is 0.05. In frames that
// is 1600 to 3200. The selection's end is exclusive but the reported one is inclusive, hence 3199.
TEST_F(WaveSelection, AShiftDragLeftSelectsFromTheReleaseToThePressAndReportsTheLastFrame)
{
    ASSERT_DOUBLE_EQ(layer.getTotalWidth(), 1000.0);
    press(105, shift);
    EXPECT_TRUE(host.captured);
    EXPECT_TRUE(layer.isSelecting());
    move(80, shift);
    move(55, shift);
    release(55, shift);
    EXPECT_FALSE(host.captured);
    EXPECT_FALSE(layer.isSelecting());
    EXPECT_DOUBLE_EQ(layer.getSelectionStart(), 0.05);
    EXPECT_DOUBLE_EQ(layer.getSelectionEnd(), 0.10);
    ASSERT_FALSE(host.reports.empty());
    EXPECT_EQ(host.reports.back(), std::make_pair(int32_t(0.05 * 1000 * 32), int32_t(0.10 * 1000 * 32) - 1));
    EXPECT_EQ(host.reports.size(), 3u) << "two motions with live selection, then the release";
    EXPECT_EQ(layer.startEdgeX(), 55);
    EXPECT_EQ(layer.endEdgeX(), 105);
}

TEST_F(WaveSelection, TheEndEdgeDraggedPastTheStartGoesOnAsTheStartAndNothingFollowsTheRelease)
{
    // Frame 8000 is column 250, x 255. The last selected frame 15999 makes the end 16000, column
    // 500, x 505. The press at 503 shows that an edge can be caught from two pixels away.
    layer.setSelection(8000, 15999);
    layer.prepare(kViewWidth, kViewHeight, 0);
    ASSERT_EQ(layer.startEdgeX(), 255);
    ASSERT_EQ(layer.endEdgeX(), 505);
    press(503, 0);
    EXPECT_TRUE(layer.isDraggingEndEdge());
    move(200, 0);
    EXPECT_TRUE(layer.isDraggingStartEdge()) << "past the start the drag moves the start";
    EXPECT_FALSE(layer.isDraggingEndEdge());
    // x 200 is column 195, left of the old start at 0.25. The old start becomes the end and the
    // dragged edge becomes the start, so start stays below end throughout the drag.
    EXPECT_NEAR(layer.getSelectionStart(), 0.195, 1e-9);
    EXPECT_DOUBLE_EQ(layer.getSelectionEnd(), 0.25);
    move(150, 0);
    EXPECT_NEAR(layer.getSelectionStart(), 0.145, 1e-9);
    release(150, 0);
    const auto afterRelease = host.reports;
    EXPECT_FALSE(layer.isDraggingStartEdge());
    move(400, 0);
    EXPECT_NEAR(layer.getSelectionStart(), 0.145, 1e-9) << "no edge follows after the release";
    EXPECT_EQ(host.reports, afterRelease);
    // Two motions and the release make three reports; neither setSelection nor the press adds one.
    EXPECT_EQ(afterRelease.size(), 3u);
    EXPECT_FALSE(host.captured);
}

TEST_F(WaveSelection, WithoutLiveSelectionOnlyTheReleaseReports)
{
    layer.setLiveSelection(false);
    press(105, shift);
    move(300, shift);
    move(405, shift);
    EXPECT_TRUE(host.reports.empty());
    release(405, shift);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], std::make_pair(int32_t(3200), int32_t(12800 - 1)));

    host.reports.clear();
    // The first drag left the end at column 400, so x 405 lies on the end edge and a press without
    // Shift takes hold of it.
    press(405, 0);
    move(500, 0);
    EXPECT_TRUE(host.reports.empty());
    release(505, 0);
    EXPECT_EQ(host.reports.size(), 1u) << "an edge drag too";
}

TEST_F(WaveSelection, ShiftLetGoDuringTheDragEndsTheSelectionAndFreesTheMouse)
{
    press(105, shift);
    move(200, 0);
    EXPECT_FALSE(layer.isSelecting());
    EXPECT_FALSE(host.captured);
}

// Twenty frames at 32 a pixel are less than one column. The selection must then stay at the whole
// range, 0 to 1, and neither the mouse nor setSelection may report or capture.
TEST(WaveLayer, DataOfLessThanOneColumnIsShownAsNoneAndTheMouseChangesNothing)
{
    SyntheticAudio audio(1, 20);
    audio.samples[0].assign(20, 0.5f);
    RecordingWaveHost host;
    TLLayerWave layer(&host, true);
    layer.setAudioDataProvider(&audio);
    layer.setLiveSelection(true);
    EXPECT_FALSE(layer.isShowable());
    layer.prepare(kViewWidth, kViewHeight, 0);
    EXPECT_EQ(layer.strokePoints(), 0);
    layer.setModifiers(LayerModifier::Shift);
    layer.leftDown(105, 0);
    layer.mouseMovedTo(55, 0);
    layer.leftUp(55, 0);
    layer.setSelection(1, 2);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_FALSE(host.captured);
    EXPECT_EQ(layer.getSelectionStart(), 0.0);
    EXPECT_EQ(layer.getSelectionEnd(), 1.0);

    // The bitmap starts black, so a white pixel proves that the layer painted it. The rectangle is
    // 84 high but the scan goes down to row 98, so the strip below it is checked too. The inner
    // scope ends the DC and releases the bitmap before it is converted.
    wxBitmap target(200, 100);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        layer.draw(dc, LayerRect{0, 0, 200, 84}, 0, 0);
    }
    const wxImage image = target.ConvertToImage();
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 200; x += 7)
            ASSERT_EQ(image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y), 3 * 255)
                << x << "," << y;

    // Zoomed in far enough the same frames are one column and more.
    for (int i = 0; i < 5; ++i)
        layer.zoomIn();
    EXPECT_TRUE(layer.isShowable());
}

TEST(WaveLayer, ProviderChangesAreFollowedAndAProviderThatWentIsNeverTouched)
{
    RecordingWaveHost host;
    TLLayerWave layer(&host, true);
    auto audio = std::make_unique<SyntheticAudio>(2, 3200);
    layer.setAudioDataProvider(audio.get());
    EXPECT_EQ(audio->getPeaksHolders(0), 1);
    EXPECT_EQ(audio->getPeaksHolders(1), 1);

    // Kinds 0 and 1: the counts and models are read again.
    audio->samples.assign(1, std::vector<float>(6400, 0.25f));
    const int refreshes = host.refreshes;
    audio->notifyDataChanged();
    EXPECT_EQ(host.refreshes, refreshes + 1);
    EXPECT_EQ(layer.channelCount(), 1);
    EXPECT_DOUBLE_EQ(layer.getTotalWidth(), 200.0);
    // Still one holder after the second reading: the layer must give back its old hold when it
    // takes a new one, or the count would grow with each notification.
    EXPECT_EQ(audio->getPeaksHolders(0), 1);
    EXPECT_EQ(audio->getPeaksHolders(1), 0) << "the channel that went is released";

    // Markers: the first two cursors in view.
    Cursors cursors({0.1f, 0.2f, 0.3f});
    layer.setAudioContextProvider(&cursors);
    layer.prepare(210, 100, 0);
    // At 210 pixels the 200 columns fill the view, so 0.1 is column 20, x 25, and 0.2 is x 45. The
    // third cursor gets no marker.
    EXPECT_EQ(layer.markerX(0), 25);
    EXPECT_EQ(layer.markerX(1), 45);
    cursors.notifyContextChanged();
    EXPECT_EQ(host.refreshes, refreshes + 2);

    // Kind 2: the layer forgets it and touches it no more (the address
    // checker fails on any read of the freed provider).
    audio.reset();
    EXPECT_FALSE(layer.hasData());
    layer.zoomIn();
    layer.prepare(210, 100, 0);
    layer.setSelection(0, 10);
    layer.setAudioDataProvider(nullptr);
    SyntheticAudio next(1, 3200);
    layer.setAudioDataProvider(&next);
    EXPECT_TRUE(layer.hasData());
    layer.setAudioDataProvider(nullptr);
    EXPECT_EQ(next.getPeaksHolders(0), 0);
}

TEST(WaveLayer, ZoomedInPastThePeakBlocksABusyProviderKeepsTheLastStrokes)
{
    RampBlocks audio;
    RecordingWaveHost host;
    TLLayerWave layer(&host, false);
    layer.setAudioDataProvider(&audio);
    // At 16 samples a pixel the strokes come from the raw samples, which need the provider's lock;
    // at 32 they would come from the peak pairs.
    layer.zoomIn();
    layer.prepare(kViewWidth, kViewHeight, 0);
    const std::vector<WavePoint> before(layer.strokes(0).begin(), layer.strokes(0).begin() + 20);
    audio.busy = true;
    // The samples change without a notification. Had the layer read them in spite of the refused
    // lock, the compared points would have moved to row 13, the row of 0.9.
    audio.samples[0].assign(audio.samples[0].size(), 0.9f);
    layer.prepare(kViewWidth, kViewHeight, 0);
    EXPECT_GT(audio.lockTries, 1);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(layer.strokes(0)[i].y, before[i].y) << i;
    EXPECT_EQ(layer.strokePoints(), 2 * 127);
}

} // namespace
} // namespace zentor
