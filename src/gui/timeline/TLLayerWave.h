#pragma once
// The waveform layer: every channel of an audio data provider (at most 32)
// in a lane of its own, one vertical minimum-to-maximum stroke per pixel
// column taken from the provider's peak models (raw samples when zoomed in
// past their block size), a horizontal zoom by powers of two from 1 to
// 131072 samples per pixel, a vertical zoom of 1 to 32, up to two markers
// from a context provider and, when enabled, a selection made with Shift
// and the mouse and adjusted by dragging its edges. Column 0 lies at window
// x 5. Selection edges and markers are fractions of the whole data.
//
// Data with less than one column (frames below the samples per pixel) is
// shown as none: a white view, and the mouse changes no selection.
// GUI thread only; the providers tell it on the thread that changes them.

#include "gui/timeline/TLLayer.h"
#include "media/AudioDataProvider.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/pen.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zentor
{

struct WavePoint
{
    int x = 0;
    int y = 0;
};

class TLLayerWave : public TLLayer, public AudioDataProviderListener, public AudioContextProviderListener
{
public:
    static constexpr int kMaxChannels = 32;
    static constexpr int32_t kMinSamplesPerPixel = 1;
    static constexpr int32_t kMaxSamplesPerPixel = 131072;
    static constexpr int32_t kMaxVerticalZoom = 32;
    static constexpr int kMargin = 5;

    TLLayerWave(TLLayerWaveParent* waveParent, bool selectionEnabled);
    // Leaves both providers and releases the peak models it holds.
    ~TLLayerWave() override;

    void setAudioDataProvider(AudioDataProvider* provider);
    void setAudioContextProvider(AudioContextProvider* provider);
    void setLiveSelection(bool live) { liveSelection = live; }
    // Frames, the end the last one selected (as selectionChanged reports
    // it); only with data, and nothing is repainted.
    void setSelection(int32_t startFrame, int32_t endFrame);
    void zoomIn();
    void zoomOut();

    void draw(wxDC& dc, const LayerRect& view, int scrollOffset, int spare) override;
    void keyDown(int key) override;
    void leftDown(int x, int y) override;
    void leftUp(int x, int y) override;
    void mouseMovedTo(int x, int y) override;
    void wheelUp(int x, int y) override;
    void wheelDown(int x, int y) override;
    void getExtent(int& width, int& height) override;
    void getFocusPoint(int& x, int& y) override;

    void audioDataEvent(const AudioProviderEvent& event) override;
    void audioContextEvent(const AudioProviderEvent& event) override;

    // The picture of a view of this size and offset, without a context:
    // strokes, edges, markers (what draw paints). Tests read it.
    void prepare(int viewWidth, int viewHeight, int scrollOffset);

    bool hasData() const { return dataReady; }
    // Data of at least one column: what the view draws and the mouse edits.
    bool isShowable() const { return dataReady && totalWidth >= 1.0; }
    int channelCount() const { return channels; }
    int32_t getSamplesPerPixel() const { return samplesPerPixel; }
    int32_t getVerticalZoom() const { return verticalZoom; }
    double getTotalWidth() const { return totalWidth; }
    int getFirstColumn() const { return firstColumn; }
    double getSelectionStart() const { return selectionStart; }
    double getSelectionEnd() const { return selectionEnd; }
    bool isSelecting() const { return selecting; }
    bool isDraggingStartEdge() const { return draggingStart; }
    bool isDraggingEndEdge() const { return draggingEnd; }
    // Of the last prepare: -1 when not visible.
    int startEdgeX() const { return startX; }
    int endEdgeX() const { return endX; }
    bool fillsWholeView() const { return fillAll; }
    int markerX(int which) const { return markers[size_t(which)]; }
    // Points of the last prepare per channel (the same count for all).
    int strokePoints() const { return pointCount; }
    const std::vector<WavePoint>& strokes(int channel) const { return vertices[size_t(channel)]; }
    // The y of each horizontal line: lane centres and lane borders.
    std::vector<int> laneLines(int viewHeight) const;

private:
    // The edge cursor and the mouse capture for a drag.
    void takeMouse();
    void acquireModels();
    void releaseModels();
    // frame count / samples per pixel of channel 0's model; extentChanged
    // when it differs.
    void updateTotalWidth();
    int buildChannel(int channel, int height, int columns);
    double mouseFraction(int x) const;
    bool hits(int edgeX, int x) const;
    void notify();
    // One step of an edge drag; live: report with live selection.
    void dragStep(int x, bool live);
    TLLayerWaveParent* waveParent() const { return wave; }

    TLLayerWaveParent* const wave;
    AudioDataProvider* data = nullptr;
    AudioContextProvider* context = nullptr;
    bool dataReady = false;
    int channels = 0;
    uint64_t frameCount = 0;
    std::array<PeaksModel*, kMaxChannels> models{};
    std::array<std::vector<WavePoint>, kMaxChannels> vertices;
    int pointCount = 0;
    int32_t samplesPerPixel = 32;
    int32_t verticalZoom = 1;
    int firstColumn = 0;
    double totalWidth = 0.0;
    double viewStart = 0.0;
    const bool selectionEnabled;
    double selectionStart = 0.0;
    double selectionEnd = 1.0;
    int startX = -1;
    int endX = -1;
    bool fillAll = false;
    bool selecting = false;
    bool movingStart = false;
    bool draggingStart = false;
    bool draggingEnd = false;
    int anchor = -1;
    double focusPosition = 0.0;
    bool liveSelection = false;
    std::array<int, 2> markers{{-1, -1}};
    int viewHeight = 0;

    wxPen red;
    wxPen blue;
    wxPen green;
    wxPen yellow;
    wxBrush selectionFill;
    wxBitmap backBuffer;
};

} // namespace zentor
