/*
 * Turns peak blocks or raw samples into one polyline per channel and paints them with the
 * selection, lane lines and markers. draw runs prepare first, which fixes the scroll offset, the
 * strokes and the visible edge positions; the mouse methods then work on those results, so hit
 * tests refer to the last prepared picture. totalWidth times samplesPerPixel is the frame count of
 * channel 0's model, and edges are fractions of it, so a zoom leaves the selection alone. Provider
 * events drop or reload the models, and isShowable gates the mouse and selection code that divides
 * by the width.
 */
#include "gui/timeline/TLLayerWave.h"
#include "gui/timeline/LayerView.h"

#include <wx/cursor.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zentor
{

namespace
{

// Peaks are divided by 127, so a stored -128 gives about -1.008 and becomes -1; float samples may
// also exceed full scale.
double clampUnit(double value)
{
    return std::min(1.0, std::max(-1.0, value));
}

// '=' shares a key with '+' on common layouts, so the zoom works without Shift; '_' is the same
// case for zooming out.
bool isZoomInKey(int key)
{
    return key == '+' || key == '=' || key == WXK_ADD || key == WXK_NUMPAD_ADD;
}

bool isZoomOutKey(int key)
{
    return key == '-' || key == '_' || key == WXK_SUBTRACT || key == WXK_NUMPAD_SUBTRACT;
}

} // namespace

TLLayerWave::TLLayerWave(TLLayerWaveParent* waveParent, bool selectionEnabled)
    : TLLayer(waveParent), wave(waveParent), selectionEnabled(selectionEnabled),
      red(wxColour(255, 0, 0), 1, wxPENSTYLE_SOLID), blue(wxColour(0, 0, 255), 1, wxPENSTYLE_SOLID),
      green(wxColour(0, 255, 0), 1, wxPENSTYLE_SOLID), yellow(wxColour(255, 255, 0), 1, wxPENSTYLE_SOLID),
      selectionFill(wxColour(0, 0, 191, 77)), backBuffer(200, 200)
{
}

// The models go back through data, so they are released before the provider is left. After a
// closing event the pointers are null and nothing is called on the provider.
TLLayerWave::~TLLayerWave()
{
    if (context)
        context->removeListener(this);
    if (data)
    {
        releaseModels();
        data->removeListener(this);
    }
}

void TLLayerWave::acquireModels()
{
    for (int c = 0; c < channels; ++c)
        models[size_t(c)] = data->getPeaksModel(uint32_t(c));
}

// Walks all slots, not just the current channel count, and nulls each one it gives back, so a
// second call releases nothing twice.
void TLLayerWave::releaseModels()
{
    for (int c = 0; c < kMaxChannels; ++c)
        if (models[size_t(c)])
        {
            if (data)
                data->releasePeaksModel(uint32_t(c));
            models[size_t(c)] = nullptr;
        }
}

void TLLayerWave::updateTotalWidth()
{
    // Blocks times block size plus the leftover frames gives the length: 10 blocks of 64 and 20
    // left over are 660 frames, or 20.625 columns at 32 samples per pixel. Without a model the
    // width is 0, which makes isShowable false.
    const PeaksModel* model = models[0];
    const uint64_t frames =
        model ? uint64_t(model->getBlocks()) * model->getBlockSize() + model->getLeftover() : 0;
    const double width = double(frames) / double(samplesPerPixel);
    if (width != totalWidth)
    {
        // Stored before the parent is told, so a getExtent call made from extentChanged already
        // sees the new width.
        totalWidth = width;
        if (parent)
            parent->extentChanged();
    }
}

void TLLayerWave::setAudioDataProvider(AudioDataProvider* provider)
{
    if (data)
    {
        // Must come before data is replaced, since the models belong to the old provider.
        releaseModels();
        data->removeListener(this);
    }
    data = provider;
    dataReady = false;
    if (!data)
    {
        models.fill(nullptr);
        return;
    }
    data->addListener(this);
    channels = int(std::min<uint32_t>(data->getNumChannels(), kMaxChannels));
    frameCount = data->getNumFrames();
    // Swapping with an empty vector gives the memory back, which clear would not promise.
    for (auto& points : vertices)
        std::vector<WavePoint>().swap(points);
    pointCount = 0;
    acquireModels();
    // No real width is negative, so this forces extentChanged even when the new data is as wide as
    // the old.
    totalWidth = -1.0;
    updateTotalWidth();
    dataReady = models[0] != nullptr;
}

void TLLayerWave::setAudioContextProvider(AudioContextProvider* provider)
{
    if (context)
        context->removeListener(this);
    context = provider;
    if (context)
        context->addListener(this);
}

void TLLayerWave::audioDataEvent(const AudioProviderEvent& event)
{
    switch (event.kind)
    {
    // Kind 0 stops the drawing and gives the models back but keeps the provider and the listener;
    // kind 1 later fetches everything anew.
    case 0:
        dataReady = false;
        releaseModels();
        break;
    case 1:
        if (!data)
            return;
        // After kind 0 the slots are already null and this does nothing; when kind 1 comes alone
        // it returns the old models before new ones are fetched.
        releaseModels();
        channels = int(std::min<uint32_t>(data->getNumChannels(), kMaxChannels));
        frameCount = data->getNumFrames();
        acquireModels();
        totalWidth = -1.0;
        updateTotalWidth();
        dataReady = models[0] != nullptr;
        dirty = true;
        if (wave)
            wave->refresh();
        break;
    case 2:
        // The provider is going: nothing is released to it.
        dataReady = false;
        data = nullptr;
        models.fill(nullptr);
        break;
    default:
        break;
    }
}

void TLLayerWave::audioContextEvent(const AudioProviderEvent& event)
{
    // Kind 0 drops the pointer without removeListener, so neither the destructor nor a later
    // setter calls the old provider; kind 1 repaints for moved markers.
    if (event.kind == 0)
        context = nullptr;
    else if (event.kind == 1 && wave)
        wave->refresh();
}

void TLLayerWave::setSelection(int32_t startFrame, int32_t endFrame)
{
    if (!isShowable())
        return;
    // The end frame is the last one selected, as reported.
    const double frames = double(samplesPerPixel) * totalWidth;
    // With 1000 frames, frames 100 to 199 become 0.1 and 0.2: the stored end is exclusive, one
    // frame past the last selected. notify reverses this.
    selectionStart = double(startFrame) / frames;
    selectionEnd = (double(endFrame) + 1.0) / frames;
}

void TLLayerWave::zoomIn()
{
    if (!dataReady)
        return;
    // At 1 the value stays, as halving would give 0 and updateTotalWidth divides by it.
    if (samplesPerPixel >= 2)
        samplesPerPixel /= 2;
    updateTotalWidth();
    dirty = true;
}

void TLLayerWave::zoomOut()
{
    if (!dataReady)
        return;
    // 65536 still doubles to 131072, the maximum, where the test fails and the value stays.
    if (samplesPerPixel <= kMaxSamplesPerPixel - 1)
        samplesPerPixel *= 2;
    updateTotalWidth();
    dirty = true;
}

// Fills two points per column, minimum and maximum, and returns the number of points written. The
// source depends on the zoom: one block per column, several blocks merged, or raw samples, for
// which the caller must hold the sample lock.
int TLLayerWave::buildChannel(int channel, int height, int columns)
{
    const double halfLane = double(height) / (2.0 * channels);
    // For 200 pixels and 2 channels, halfLane is 50 and the centres are 50 and 150.
    const double centre = double(height / channels) * channel + halfLane;
    setOrigin(0, int32_t(centre));
    std::vector<WavePoint>& points = vertices[size_t(channel)];
    if (columns <= 0)
        return 0;
    // The vector only grows; points beyond the returned count are left from earlier, wider views
    // and must not be drawn.
    if (points.size() < size_t(columns) * 2)
        points.resize(size_t(columns) * 2);
    // Rows grow downwards, hence the -1. In a lane with centre 50 and halfLane 50, the value 1
    // lands on row 0 and -1 on row 100 at vertical zoom 1.
    const auto row = [&](double value)
    { return int(std::floor(value * verticalZoom * halfLane * -1.0 + 0.5) + centre); };
    const auto put = [&](int k, double a, double b)
    {
        points[size_t(k) * 2] = WavePoint{kMargin + k, row(a)};
        points[size_t(k) * 2 + 1] = WavePoint{kMargin + k, row(b)};
    };
    const PeaksModel* model = models[size_t(channel)];
    if (!model)
        return 0;
    const int64_t pairs = model->getBlocks();
    const std::vector<int8_t>& peaks = model->getPeaks();
    const int32_t block = int32_t(model->getBlockSize());
    int built = 0;
    if (samplesPerPixel == block)
    {
        for (int k = 0; k < columns; ++k, ++built)
        {
            const int64_t pair = int64_t(firstColumn) + k;
            if (pair >= pairs)
                break;
            put(k, peaks[size_t(pair) * 2] / 127.0, peaks[size_t(pair) * 2 + 1] / 127.0);
        }
    }
    else if (samplesPerPixel > block)
    {
        // With blocks of 64 and 256 samples per pixel the ratio is 4, so column 3 merges blocks 12
        // to 15.
        const float ratio = float(samplesPerPixel) / float(block);
        const int64_t taken = int64_t(std::ceil(ratio));
        for (int k = 0; k < columns; ++k, ++built)
        {
            const int64_t start = int64_t(std::floor(double(int64_t(firstColumn) + k) * ratio + 0.5));
            // A column is built only while blocks remain beyond it; the break skips the increment
            // of built, which thus counts finished columns.
            if (double(pairs) <= double(start) + ratio)
                break;
            // Start values at the opposite ends, so that the first pair read replaces both.
            int low = 127;
            int high = -127;
            const int64_t end = std::min(pairs, start + taken);
            for (int64_t p = start; p < end; ++p)
            {
                low = std::min({low, int(peaks[size_t(p) * 2]), int(peaks[size_t(p) * 2 + 1])});
                high = std::max({high, int(peaks[size_t(p) * 2]), int(peaks[size_t(p) * 2 + 1])});
            }
            put(k, clampUnit(low / 127.0), clampUnit(high / 127.0));
        }
    }
    else
    {
        const float* samples = data ? data->getChannelData(uint32_t(channel)) : nullptr;
        if (!samples)
            return 0;
        for (int k = 0; k < columns; ++k, ++built)
        {
            // Widened to 64 bits before multiplying, because a column times the samples per pixel
            // can pass the 32-bit range in long data.
            const uint64_t start = (uint64_t(firstColumn) + uint64_t(k)) * uint64_t(samplesPerPixel);
            if (frameCount <= start + uint64_t(samplesPerPixel))
                break;
            const auto extremes = findExtremes(samples + start, uint32_t(samplesPerPixel));
            put(k, clampUnit(extremes.first), clampUnit(extremes.second));
        }
    }
    return built * 2;
}

void TLLayerWave::prepare(int viewWidth, int height, int scrollOffset)
{
    firstColumn = scrollOffset;
    viewHeight = height;
    // Reset on each call, so an edge or marker that scrolled away reads as -1 and can be neither
    // painted nor hit.
    startX = endX = -1;
    fillAll = false;
    markers = {{-1, -1}};
    if (!isShowable())
    {
        pointCount = 0;
        return;
    }
    const int columns = viewWidth - 2 * kMargin;
    // Past the peak blocks the samples themselves are read, under the
    // provider's lock: when it is busy the last strokes stay.
    const bool raw = samplesPerPixel < int32_t(models[0]->getBlockSize());
    if (!raw || data->tryLockSamples())
    {
        int count = 0;
        for (int c = 0; c < channels; ++c)
            count = buildChannel(c, height, columns);
        // One count serves all channels: draw passes it to DrawLines for each of them.
        pointCount = count;
        if (raw)
            data->unlockSamples();
    }
    // The models are read again here, and a changed length changes the width, so showability is
    // tested once more before the divisions below.
    updateTotalWidth();
    if (!isShowable())
    {
        pointCount = 0;
        return;
    }
    viewStart = double(float(double(scrollOffset) / totalWidth));
    const double viewEnd = double(float(viewStart + double(columns) / totalWidth));
    // Data fraction to window x: with a width of 1000 and an offset of 200, 0.25 becomes 250 - 200
    // + 5 = 55. mouseFraction is the inverse.
    const auto xOf = [&](double fraction)
    { return int(fraction * totalWidth - double(scrollOffset)) + kMargin; };
    if (selectionEnabled)
    {
        const bool startVisible = selectionStart >= viewStart && selectionStart <= viewEnd;
        const bool endVisible = selectionEnd >= viewStart && selectionEnd <= viewEnd;
        if (startVisible)
            startX = xOf(selectionStart);
        if (endVisible)
            endX = xOf(selectionEnd);
        // Both edges lie outside on opposite sides, so the whole view is selected though no edge
        // shows.
        fillAll = !startVisible && !endVisible && selectionStart < viewStart && selectionEnd > viewEnd;
    }
    if (context)
    {
        const uint32_t count = std::min<uint32_t>(context->getNumCursors(), 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            const double position = context->getCursorPosition(i);
            if (position >= viewStart && position <= viewEnd)
                markers[i] = xOf(position);
        }
    }
}

// Odd multiples of half a lane are centres, even ones borders: 200 pixels and 2 channels give 50,
// 100 and 150.
std::vector<int> TLLayerWave::laneLines(int height) const
{
    std::vector<int> lines;
    for (int j = 1; j <= 2 * channels - 1; ++j)
        lines.push_back(height * j / (2 * channels));
    return lines;
}

void TLLayerWave::draw(wxDC& dc, const LayerRect& view, int scrollOffset, int)
{
    prepare(view.width, view.height, scrollOffset);
    drawBuffered(
        dc, backBuffer,
        [&](wxDC& memory)
        {
            if (isShowable())
            {
                memory.SetPen(*wxBLACK_PEN);
                // The cast below also relies on x coming before y in both types, which the size
                // check does not cover.
                static_assert(sizeof(WavePoint) == sizeof(wxPoint), "points are handed over as they are");
                if (pointCount >= 2)
                    for (int c = 0; c < channels; ++c)
                        memory.DrawLines(pointCount,
                                         reinterpret_cast<const wxPoint*>(vertices[size_t(c)].data()));
                if (selectionEnabled)
                {
                    memory.SetPen(red);
                    if (startX != -1)
                        memory.DrawLine(startX, 0, startX, view.height);
                    if (endX != -1)
                        memory.DrawLine(endX, 0, endX, view.height);
                    // A hidden edge is replaced by the side of the view it lies beyond; -1 means
                    // no fill.
                    int left = -1;
                    int right = -1;
                    if (startX != -1 && endX != -1)
                        left = startX, right = endX;
                    else if (startX != -1)
                        left = startX, right = view.width - kMargin;
                    else if (endX != -1)
                        left = 0, right = endX;
                    else if (fillAll)
                        left = kMargin, right = view.width - kMargin;
                    if (left != -1 && right > left)
                    {
                        // Without an outline pen the rectangle does not redraw the red edges.
                        memory.SetPen(*wxTRANSPARENT_PEN);
                        memory.SetBrush(selectionFill);
                        memory.DrawRectangle(left, 0, right - left, view.height);
                    }
                }
                memory.SetPen(blue);
                for (int y : laneLines(view.height))
                    memory.DrawLine(kMargin, y, view.width - 2 * kMargin, y);
                if (markers[0] != -1)
                {
                    memory.SetPen(green);
                    memory.DrawLine(markers[0], 0, markers[0], view.height);
                }
                if (markers[1] != -1)
                {
                    memory.SetPen(yellow);
                    memory.DrawLine(markers[1], 0, markers[1], view.height);
                }
            }
        });
    dirty = false;
}

void TLLayerWave::keyDown(int key)
{
    if (isZoomInKey(key))
        zoomIn();
    else if (isZoomOutKey(key))
        zoomOut();
}

void TLLayerWave::wheelUp(int, int)
{
    // Vertical zoom changes only the stroke heights, so no width update is needed.
    if (modifiers & LayerModifier::Control)
    {
        verticalZoom = std::min(kMaxVerticalZoom, verticalZoom + 1);
        dirty = true;
        return;
    }
    zoomIn();
}

void TLLayerWave::wheelDown(int, int)
{
    if (modifiers & LayerModifier::Control)
    {
        verticalZoom = std::max(1, verticalZoom - 1);
        dirty = true;
        return;
    }
    zoomOut();
}

void TLLayerWave::getExtent(int& width, int& height)
{
    width = int(std::max(0.0, totalWidth)) + 2 * kMargin;
    height = 0;
}

void TLLayerWave::getFocusPoint(int& x, int& y)
{
    // A position in the scrolled content, so firstColumn is not subtracted.
    x = int(focusPosition * std::max(0.0, totalWidth)) + kMargin;
    y = 0;
}

double TLLayerWave::mouseFraction(int x) const
{
    return std::min(1.0, std::max(0.0, double(firstColumn + x - kMargin) / totalWidth));
}

bool TLLayerWave::hits(int edgeX, int x) const
{
    return edgeX != -1 && std::abs(x - edgeX) <= kMargin;
}

void TLLayerWave::notify()
{
    if (!wave)
        return;
    // To the nearest frame, so that frames set from outside come back as
    // they were.
    wave->selectionChanged(int32_t(std::llround(totalWidth * selectionStart * samplesPerPixel)),
                           int32_t(std::llround(totalWidth * selectionEnd * samplesPerPixel)) - 1);
}

void TLLayerWave::leftDown(int x, int)
{
    if (!selectionEnabled || !isShowable())
        return;
    if (modifiers & LayerModifier::Shift)
    {
        // Both edges start under the pointer; movingStart is false, so the end follows the mouse
        // first.
        selectionStart = selectionEnd = mouseFraction(x);
        dirty = grabbed = true;
        selecting = true;
        movingStart = false;
        takeMouse();
        return;
    }
    // An edge under the pointer starts its drag.
    const auto grabEdge = [this, x](int edgeX, bool& dragging, double position)
    {
        if (!hits(edgeX, x))
            return;
        anchor = edgeX;
        dragging = true;
        grabbed = true;
        focusPosition = position;
        takeMouse();
    };
    // Both calls run. When the edges lie close together both flags are set, and dragStep moves the
    // start; if it passes the end, the roles swap and the end goes on.
    grabEdge(startX, draggingStart, selectionStart);
    grabEdge(endX, draggingEnd, selectionEnd);
}

void TLLayerWave::takeMouse()
{
    parent->setCursor(wxCursor(wxCURSOR_SIZEWE));
    parent->captureMouse();
}

// Moves the dragged edge by the distance from anchor. As anchor begins at the edge's x and not the
// pointer's, the first step brings the edge under the pointer: edge 100, pressed at 103, moved to
// 110 gives 10 pixels.
void TLLayerWave::dragStep(int x, bool live)
{
    const double moved = double(x - anchor) / totalWidth;
    const auto crossed = [&]
    {
        std::swap(selectionStart, selectionEnd);
        // Reached when the end is pulled left past a start at 0: the swap leaves the end at 0, and
        // two frames keep the selection from being empty.
        if (selectionEnd <= 0.0)
            selectionEnd = 2.0 / (double(samplesPerPixel) * totalWidth);
        if (selectionEnd > 1.0)
            selectionEnd = 1.0;
        if (selectionStart < 0.0)
            selectionStart = 0.0;
    };
    if (draggingStart)
    {
        selectionStart = std::max(0.0, selectionStart + moved);
        if (selectionStart <= selectionEnd)
            focusPosition = selectionStart;
        else
        {
            crossed();
            draggingStart = false;
            draggingEnd = true;
            focusPosition = selectionEnd;
        }
    }
    else
    {
        selectionEnd = std::min(1.0, selectionEnd + moved);
        if (selectionEnd >= selectionStart)
            focusPosition = selectionEnd;
        else
        {
            crossed();
            draggingEnd = false;
            draggingStart = true;
            focusPosition = selectionStart;
        }
    }
    dirty = grabbed = true;
    // The release passes live as false, because leftUp reports the result itself, whatever the
    // live setting.
    if (live && liveSelection)
        notify();
    anchor = x;
}

void TLLayerWave::mouseMovedTo(int x, int)
{
    if (!isShowable())
        return;
    const bool shift = (modifiers & LayerModifier::Shift) != 0;
    if (selecting && !shift)
    {
        // Shift was let go in mid-gesture: the selection keeps its edges, and the code goes on to
        // choose the cursor.
        selecting = false;
        parent->releaseMouse();
        parent->setCursor(*wxSTANDARD_CURSOR);
    }
    else if (selecting)
    {
        (movingStart ? selectionStart : selectionEnd) = mouseFraction(x);
        if (selectionEnd < selectionStart)
        {
            // Keeps start at or below end: pressed at 0.5 and moved to 0.3, the selection becomes
            // 0.3 to 0.5 and the pointer now moves the start.
            std::swap(selectionStart, selectionEnd);
            movingStart = !movingStart;
        }
        if (liveSelection)
            notify();
        dirty = true;
        return;
    }
    else if (draggingStart || draggingEnd)
    {
        dragStep(x, true);
        return;
    }
    if (selectionEnabled && (hits(startX, x) || hits(endX, x)))
        parent->setCursor(wxCursor(wxCURSOR_SIZEWE));
    else
        parent->setCursor(*wxSTANDARD_CURSOR);
}

void TLLayerWave::leftUp(int x, int)
{
    if (!isShowable())
        return;
    if ((modifiers & LayerModifier::Shift) && selecting)
    {
        (movingStart ? selectionStart : selectionEnd) = mouseFraction(x);
        if (selectionEnd < selectionStart)
            std::swap(selectionStart, selectionEnd);
        notify();
        selecting = false;
    }
    else if (draggingStart || draggingEnd)
    {
        // Applies the last movement before the flags are cleared, since dragStep chooses its edge
        // by them.
        dragStep(x, false);
        anchor = -1;
        notify();
        draggingStart = draggingEnd = false;
    }
    else
        return;
    parent->releaseMouse();
    parent->setCursor(*wxSTANDARD_CURSOR);
    dirty = true;
}

} // namespace zentor
