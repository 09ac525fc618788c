#pragma once
// The breakpoint layer of the envelope's curve window: the points of a
// curve (its CurveDB, reached through the host) as dots joined by a line
// over a grid of x units, edited with the mouse (click adds, Control-click
// selects more, drag moves or, in slide mode, moves every later point
// too), the keys (Backspace or Delete deletes the selection, '+' and '-'
// zoom) and a dialog of exact coordinates; the play positions are polled
// on idle and drawn as vertical lines.
//
// Geometry: the graph area leaves 5 pixels left and right and 12 above and
// below; a column is int(pixels per unit * x), a row is
// int((h - 1) - (h - 1) * y) for a graph h pixels high. Every edit is
// written to the curve at once; the layer's maps are rebuilt from it only
// at construction and by reloadPoints. GUI thread only.

#include "gui/timeline/TLLayer.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/cmdproc.h>
#include <wx/pen.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{

class TLLayerGraph;

// A point deleted by the keyboard, with the way back. Do deletes the
// selected points from the layer and the curve; Undo adds them again,
// the last removed first.
class GraphCommandBase : public wxCommand
{
public:
    GraphCommandBase(TLLayerGraph& layer, const wxString& name) : wxCommand(false, name), layer(layer) {}
    bool Do() override { return true; }
    bool Undo() override { return true; }

protected:
    TLLayerGraph& layer;
};

class DeletePointsCommand : public GraphCommandBase
{
public:
    explicit DeletePointsCommand(TLLayerGraph& layer) : GraphCommandBase(layer, "Delete Point") {}
    bool Do() override;
    bool Undo() override;

private:
    // Absolute column and row of each removed point.
    std::deque<std::pair<int32_t, int32_t>> removed;
};

struct GraphPoint
{
    uint64_t id = 0;
    double x = 0.0;
    double y = 0.0;
    int32_t column = 0;
    int32_t row = 0;
};

// A position in window pixels.
struct GraphPixel
{
    int x = 0;
    int y = 0;
};

// What one paint shows, in window pixels: prepare fills it, draw paints it.
struct GraphPicture
{
    struct Label
    {
        int x = 0;
        int units = 0;
    };
    std::vector<Label> gridLines;
    std::vector<int> positionLines;
    int topRule = 0;
    int middleRule = 0;
    int bottomRule = 0;
    int ruleRight = 0;
    bool leadIn = false;
    GraphPixel leadInFrom;
    GraphPixel leadInTo;
    // The dots' centres in column order; the line runs through them.
    std::vector<GraphPixel> vertices;
    std::vector<bool> selected;
};

class TLLayerGraph : public TLLayer
{
public:
    static constexpr int kLeftMargin = 5;
    static constexpr int kTopMargin = 12;
    static constexpr int kNear = 3;
    static constexpr int32_t kMinPixelsPerUnit = 1;
    static constexpr int32_t kMaxPixelsPerUnit = 8192;

    // The dialog of "Reposition Point": the texts of x and y in, the texts
    // typed out; false when cancelled.
    using PointEntry = std::function<bool(std::string& xText, std::string& yText)>;

    explicit TLLayerGraph(TLLayerGraphParent* graphParent);
    ~TLLayerGraph() override;

    void draw(wxDC& dc, const LayerRect& view, int scrollOffset, int spare) override;
    void keyDown(int key) override;
    void leftDown(int x, int y) override;
    void leftDoubleClick(int x, int y) override;
    void leftUp(int x, int y) override;
    void mouseMovedTo(int x, int y) override;
    void wheelUp(int x, int y) override;
    void wheelDown(int x, int y) override;
    void getExtent(int& width, int& height) override;
    void idle(double elapsedMs) override;

    // Steps 1 and 2 of a paint and the picture, without a context: sizes
    // and offset from the view, the extent, the pixel layout. Tests read it.
    void prepare(const LayerRect& view, int scrollOffset);
    const GraphPicture& picture() const { return shown; }

    bool getPointPixels(int32_t column, int32_t& outColumn, int32_t& outRow) const;
    void erasePoint(int32_t column, uint64_t id, double x);
    void deletePointAtPixel(int32_t column);
    void deletePointById(uint64_t id);
    void deletePointAtX(double x);
    // In the layer only.
    void insertPoint(double x, double y);
    // Window-relative column; into the layer and the curve.
    void addPointAtPixel(int32_t column, int32_t row);
    void loadPoints();
    // Drops the selection and takes the curve's points again.
    void reloadPoints();
    void movePointAutomated(double x, double y);
    // Runs a deletion of the selected points at once; the command can
    // undo it.
    std::unique_ptr<DeletePointsCommand> deleteSelectedPoints();

    uint64_t findPointNear(int32_t column, int32_t row) const;
    uint64_t findOtherPointNear(uint64_t skip, int32_t column, int32_t row) const;
    uint64_t findPointAtPixelX(int32_t column) const;
    uint64_t findOtherPointAtPixelX(uint64_t skip, int32_t column) const;

    int32_t xToPixel(double x) const;
    int32_t yToPixel(double y) const;
    double pixelToX(int32_t column) const;
    double pixelToY(int32_t row) const;
    int32_t snapToGrid(int32_t column) const;

    void setPointEntry(PointEntry entry) { pointEntry = std::move(entry); }
    void setSnapToGrid(bool on) { snap = on; }

    const std::map<double, GraphPoint>& getPoints() const { return points; }
    const std::set<int32_t>& getSelection() const { return selection; }
    int32_t getPixelsPerUnit() const { return pixelsPerUnit; }
    int32_t getGraphHeight() const { return graphHeight; }
    int32_t getGraphWidth() const { return graphWidth; }
    int32_t getTotalWidth() const { return totalWidth; }
    bool isCursorShown() const { return cursorShown; }
    // The point drawn as window pixels: column to x, row to y.
    GraphPixel windowPixelOf(const GraphPoint& point) const;

private:
    friend class DeletePointsCommand;
    template <typename Accept> uint64_t findInColumns(int32_t column, Accept accept) const;
    bool inGraph(int32_t column, int32_t row) const;
    void zoom(bool halve);
    void updateTotal();
    void layoutPoints();
    void writePoint(const GraphPoint& point);
    // Clears the column's entry when it is this x's.
    void forgetColumn(int32_t column, double x);
    // The point of the id, points.end() when there is none.
    std::map<double, GraphPoint>::iterator findPoint(uint64_t id);
    // The point of the id out of the layer, its column and selection for
    // it; false when there is none.
    bool takePoint(uint64_t id, GraphPoint& point);
    void movePoint(uint64_t id, int32_t column, int32_t row);
    void slidePoint(uint64_t id, int32_t column, int32_t row);
    void shiftPoint(GraphPoint& point, uint64_t id, int32_t distance);
    void movePointToValue(uint64_t id, double x, double y);
    bool columnVisible(double x) const;
    void drawGrid(wxDC& dc);
    void drawCurve(wxDC& dc);

    TLLayerGraphParent* const graph;
    std::map<double, GraphPoint> points;
    std::map<uint64_t, double> xById;
    std::map<int32_t, double> xByColumn;
    std::set<int32_t> selection;
    uint64_t idCounter = 0;
    int32_t lastColumnPressed = 0;
    int32_t lastRowPressed = 0;
    bool dragMoved = false;
    uint64_t grabbedId = 0;
    bool relayoutNeeded = false;
    bool reloadNeeded = false;
    bool cursorShown = false;
    double playPosition = 0.0;
    std::vector<double> positions;
    std::vector<double> newPositions;
    bool severalPositions = false;
    int32_t graphHeight = 555;
    int32_t graphWidth = -1;
    int32_t scrollOffset = 0;
    int32_t pixelsPerUnit = 128;
    int32_t lastColumn = 0;
    int32_t totalWidth = -1;
    bool slideMode = false;
    bool snap = false;
    PointEntry pointEntry;
    GraphPicture shown;

    wxPen redPen;
    wxPen bluePen;
    wxPen greyPen;
    wxBrush redBrush;
    wxBrush blueBrush;
    wxBitmap backBuffer;
};

} // namespace zentor
