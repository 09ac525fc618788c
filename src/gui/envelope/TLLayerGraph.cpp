/*
 * Edits and paints a breakpoint curve, keeping its own copy of the points beside the one behind
 * the graph parent. The copy is a map keyed by x, with two indexes, by id and by pixel column,
 * that lead back to that key; the selection is a set of columns. Stored columns are counted from
 * the start of the curve, so code that starts from a mouse column adds the scroll offset. Mouse
 * and key handlers change the copy, tell the parent and set the dirty flag. draw() first has
 * prepare() turn the points into a picture in window pixels, then paints that picture through the
 * back buffer.
 */
#include "gui/envelope/TLLayerGraph.h"

#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "gui/timeline/LayerView.h"
#include "gui/widgets/ModalDialog.h"

#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zentor
{

namespace
{

// Plus zooms out and minus zooms in: keyDown() halves the pixels per unit for these keys and
// doubles them for the other set.
bool isZoomOutKey(int key)
{
    return key == '+' || key == '=' || key == WXK_ADD || key == WXK_NUMPAD_ADD;
}

bool isZoomInKey(int key)
{
    return key == '-' || key == '_' || key == WXK_SUBTRACT || key == WXK_NUMPAD_SUBTRACT;
}

// A typed coordinate: its leading number (0 for none). False for a text
// that reads as no finite number ("nan", "inf", a value beyond the range).
bool readCoordinate(const std::string& text, double& value)
{
    // A text such as 1e999 overflows to infinity in strtod and is refused here, before the second
    // conversion. A text without a number gives 0, which passes.
    const double plain = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(plain))
        return false;
    value = 0.0;
    ZStringToDouble(text, &value);
    return std::isfinite(value);
}

bool askWithDialog(std::string& xText, std::string& yText)
{
    // Both strings are input and output: they fill the fields at the start and are overwritten
    // after OK alone, so a cancel leaves them as they were.
    MultipleTextEntryDialog dialog(nullptr, wxString::FromUTF8("Reposition Point"), {"x", "y"},
                                   {wxString::FromUTF8(xText), wxString::FromUTF8(yText)});
    dialog.setFocusIndex(1);
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    xText = dialog.getValue(0).ToStdString(wxConvUTF8);
    yText = dialog.getValue(1).ToStdString(wxConvUTF8);
    return true;
}

} // namespace

TLLayerGraph::TLLayerGraph(TLLayerGraphParent* graphParent)
    : TLLayer(graphParent), graph(graphParent), pointEntry(askWithDialog),
      redPen(wxColour(255, 0, 0), 1, wxPENSTYLE_SOLID), bluePen(wxColour(0, 0, 255), 1, wxPENSTYLE_SOLID),
      greyPen(wxColour(200, 200, 200), 1, wxPENSTYLE_SOLID), redBrush(wxColour(255, 0, 0)),
      blueBrush(wxColour(0, 0, 255)), backBuffer(200, 200)
{
    shown.vertices.reserve(100);
    shown.selected.reserve(100);
    positions.reserve(8);
    newPositions.reserve(8);
    loadPoints();
}

TLLayerGraph::~TLLayerGraph() = default;

// --- Coordinates ---

int32_t TLLayerGraph::xToPixel(double x) const
{
    // The cast cuts the fraction off: at 50 pixels per unit an x of 1.27 gives 63.5 and lands in
    // column 63. Different x values can therefore share a column.
    return int32_t(double(pixelsPerUnit) * x);
}

int32_t TLLayerGraph::yToPixel(double y) const
{
    // Rows grow downwards, so 1 is the top row and 0 the bottom one. With a height of 201 the span
    // is 200, and a y of 0.25 gives row 150; pixelToY() turns that row back into 50 / 200, which
    // is 0.25.
    const double span = double(graphHeight - 1);
    return int32_t(span - span * y);
}

double TLLayerGraph::pixelToX(int32_t column) const
{
    return double(column) / double(pixelsPerUnit);
}

double TLLayerGraph::pixelToY(int32_t row) const
{
    return double(graphHeight - row - 1) / double(graphHeight - 1);
}

int32_t TLLayerGraph::snapToGrid(int32_t column) const
{
    const int32_t step = pixelsPerUnit;
    // Integer division rounds towards zero, so a negative column needs one more step down to reach
    // the grid line on its left. With a step of 50, column -20 gets -50 as below and 0 as above,
    // and snaps to 0. Column 125 lies midway between 100 and 150 and goes to the lower line.
    const int32_t below = (column / step) * step - (column % step < 0 ? step : 0);
    if (below == column)
        return column;
    const int32_t above = below + step;
    return column - below <= above - column ? below : above;
}

GraphPixel TLLayerGraph::windowPixelOf(const GraphPoint& point) const
{
    return GraphPixel{point.column - scrollOffset + kLeftMargin, point.row + kTopMargin};
}

bool TLLayerGraph::inGraph(int32_t column, int32_t row) const
{
    return row >= 0 && row < graphHeight && column >= 0 && column < graphWidth;
}

// --- Hit tests ---

template <typename Accept> uint64_t TLLayerGraph::findInColumns(int32_t column, Accept accept) const
{
    // The mouse column is relative to the view and the index is not, hence the offset. Both ends
    // of the range count: for an absolute column of 100 and a kNear of 3, columns 97 to 103 are
    // tried. They are tried from the left, and the first accepted point wins even if a later one
    // is nearer. Callers take 0 as no hit.
    const int32_t absolute = column + scrollOffset;
    for (auto it = xByColumn.lower_bound(absolute - kNear);
         it != xByColumn.end() && it->first <= absolute + kNear; ++it)
    {
        const auto found = points.find(it->second);
        if (found != points.end() && accept(found->second))
            return found->second.id;
    }
    return 0;
}

uint64_t TLLayerGraph::findPointNear(int32_t column, int32_t row) const
{
    return findInColumns(column, [&](const GraphPoint& p) { return std::abs(p.row - row) <= kNear; });
}

uint64_t TLLayerGraph::findOtherPointNear(uint64_t skip, int32_t column, int32_t row) const
{
    return findInColumns(column,
                         [&](const GraphPoint& p) { return p.id != skip && std::abs(p.row - row) <= kNear; });
}

uint64_t TLLayerGraph::findPointAtPixelX(int32_t column) const
{
    // The row is ignored, so a point high above the mouse is found too. leftDown() relies on this
    // to add no second point close to an existing column.
    return findInColumns(column, [](const GraphPoint&) { return true; });
}

uint64_t TLLayerGraph::findOtherPointAtPixelX(uint64_t skip, int32_t column) const
{
    return findInColumns(column, [&](const GraphPoint& p) { return p.id != skip; });
}

// --- Point operations ---

void TLLayerGraph::forgetColumn(int32_t column, double x)
{
    // Two points can share a column, and the index then names the one written last. At 50 pixels
    // per unit x 1.001 and 1.002 both map to column 50; removing the first must leave the entry
    // that belongs to the second.
    const auto at = xByColumn.find(column);
    if (at != xByColumn.end() && at->second == x)
        xByColumn.erase(at);
}

void TLLayerGraph::writePoint(const GraphPoint& point)
{
    // Old entries are not cleared here. A point that moves must first be taken out of its former x
    // and column, as takePoint() does, or those would still lead to it.
    points[point.x] = point;
    xById[point.id] = point.x;
    xByColumn[point.column] = point.x;
}

bool TLLayerGraph::getPointPixels(int32_t column, int32_t& outColumn, int32_t& outRow) const
{
    const auto at = xByColumn.find(column);
    if (at == xByColumn.end())
        return false;
    const auto found = points.find(at->second);
    if (found == points.end())
        return false;
    outColumn = found->second.column;
    outRow = found->second.row;
    return true;
}

// The column, id and x arrive by value because callers read them from the stored point, which the
// first erase destroys. The parent is told last, when the copy no longer holds the point.
void TLLayerGraph::erasePoint(int32_t column, uint64_t id, double x)
{
    points.erase(x);
    xById.erase(id);
    forgetColumn(column, x);
    selection.erase(column);
    dirty = true;
    graph->deletePoint(x);
}

void TLLayerGraph::deletePointAtPixel(int32_t column)
{
    const auto at = xByColumn.find(column);
    if (at == xByColumn.end())
        return;
    const auto found = points.find(at->second);
    if (found != points.end())
        erasePoint(column, found->second.id, found->second.x);
}

void TLLayerGraph::deletePointById(uint64_t id)
{
    const auto found = findPoint(id);
    if (found != points.end())
        erasePoint(found->second.column, id, found->second.x);
}

std::map<double, GraphPoint>::iterator TLLayerGraph::findPoint(uint64_t id)
{
    const auto at = xById.find(id);
    return at == xById.end() ? points.end() : points.find(at->second);
}

bool TLLayerGraph::takePoint(uint64_t id, GraphPoint& point)
{
    // The id's entry stays in xById, still naming the old x, until writePoint() replaces it. The
    // id thus survives a move, and a caller that takes a point has to write it back. The parent is
    // not told here.
    const auto found = findPoint(id);
    if (found == points.end())
        return false;
    point = found->second;
    points.erase(found);
    forgetColumn(point.column, point.x);
    selection.erase(point.column);
    return true;
}

void TLLayerGraph::deletePointAtX(double x)
{
    const auto found = points.find(x);
    if (found != points.end())
        erasePoint(found->second.column, found->second.id, x);
}

void TLLayerGraph::insertPoint(double x, double y)
{
    GraphPoint point;
    // Points inserted here come from the parent's curve, so the parent is not told about them.
    point.id = ++idCounter;
    point.x = x;
    point.y = y;
    point.column = xToPixel(x);
    point.row = yToPixel(y);
    writePoint(point);
    dirty = true;
}

void TLLayerGraph::updateTotal()
{
    // The width reaches ten units past the last point, leaving room to add more: a last column of
    // 400 at 50 pixels per unit gives 900. The host hears of it just when the value changes.
    const int32_t total = lastColumn + pixelsPerUnit * 10;
    if (total != totalWidth)
    {
        totalWidth = total;
        graph->extentChanged();
    }
}

void TLLayerGraph::addPointAtPixel(int32_t column, int32_t row)
{
    GraphPoint point;
    // This column is relative to the view, unlike the one deletePointAtPixel() takes, which is
    // already absolute.
    point.column = column + scrollOffset;
    point.row = row;
    point.x = pixelToX(point.column);
    point.y = pixelToY(row);
    point.id = ++idCounter;
    if (point.column > lastColumn)
    {
        lastColumn = point.column;
        updateTotal();
    }
    writePoint(point);
    dirty = true;
    graph->addPoint(point.x, point.y);
    graph->showCoordinates(point.x, point.y);
}

void TLLayerGraph::loadPoints()
{
    for (const auto& [x, y] : graph->getPoints())
        insertPoint(x, y);
    // Columns and rows were worked out with the current scale and height, so the next prepare() is
    // made to lay them out again.
    reloadNeeded = true;
}

void TLLayerGraph::reloadPoints()
{
    // The selection, the map and both indexes are emptied together, since each refers to the same
    // points. Reloaded points get new ids, so an id kept from before finds nothing.
    selection.clear();
    points.clear();
    xById.clear();
    xByColumn.clear();
    loadPoints();
    dirty = true;
}

void TLLayerGraph::movePointAutomated(double x, double y)
{
    // The x must match a stored key exactly. Just y and the row change, so the map key and both
    // indexes stay valid.
    const auto found = points.find(x);
    if (found == points.end())
    {
        logInfoLine() << " movePointAutomated() point not found at x = " << x;
        return;
    }
    found->second.y = y;
    found->second.row = yToPixel(y);
}

void TLLayerGraph::movePoint(uint64_t id, int32_t column, int32_t row)
{
    GraphPoint point;
    if (!takePoint(id, point))
        return;
    int32_t absolute = column + scrollOffset;
    if (snap)
        absolute = snapToGrid(absolute);
    const double oldX = point.x;
    point.column = absolute;
    point.row = row;
    point.x = pixelToX(absolute);
    point.y = pixelToY(row);
    // The old point is deleted before the new one is added, because a vertical drag can leave x
    // unchanged and the reverse order would then remove the new point.
    graph->deletePoint(oldX);
    graph->addPoint(point.x, point.y);
    graph->showCoordinates(point.x, point.y);
    writePoint(point);
}

void TLLayerGraph::shiftPoint(GraphPoint& point, uint64_t id, int32_t distance)
{
    // Both indexes are updated here, but not the points map; slidePoint() stores the point there
    // afterwards. The new x comes from the shifted column.
    point.column += distance;
    point.x = pixelToX(point.column);
    xById[id] = point.x;
    xByColumn[point.column] = point.x;
}

void TLLayerGraph::slidePoint(uint64_t id, int32_t column, int32_t row)
{
    const auto found = findPoint(id);
    if (found == points.end())
        return;
    const double oldX = found->second.x;
    // The distance is in pixels, and the later points are moved by the same amount, which keeps
    // their spacing in columns. At 50 pixels per unit, dragging the point at x 3 from column 150
    // to 100 gives -50, and a point at x 4 moves from column 200 to 150, which is x 3.
    const int32_t distance = column + scrollOffset - found->second.column;
    if (distance < 0)
    {
        // Points that the dragged one passes on its way left are deleted. For a move from x 3 by
        // -50 pixels at 50 per unit the range starts at 1.9999; the small margin takes in a point
        // lying exactly on x 2 despite rounding.
        const double from = oldX + double(distance) / double(pixelsPerUnit) - 0.0001;
        // The x values are gathered first, because deletePointAtX() erases from the map this loop
        // walks.
        std::vector<double> passed;
        for (auto it = points.lower_bound(from); it != points.end() && it->first < oldX; ++it)
            passed.push_back(it->first);
        for (double x : passed)
            deletePointAtX(x);
    }
    std::vector<GraphPoint> later;
    for (auto it = points.lower_bound(oldX + 0.0001); it != points.end(); ++it)
        later.push_back(it->second);
    // All old places go first, so a shifted point never lands on an entry
    // that is still to be cleared.
    for (const GraphPoint& point : later)
    {
        points.erase(point.x);
        forgetColumn(point.column, point.x);
        graph->deletePoint(point.x);
    }
    for (GraphPoint& point : later)
    {
        shiftPoint(point, point.id, distance);
        graph->addPoint(point.x, point.y);
        points[point.x] = point;
    }
    // The dragged point goes last and is looked up by id again, as the map has changed since it
    // was found.
    movePoint(id, column, row);
}

void TLLayerGraph::movePointToValue(uint64_t id, double x, double y)
{
    GraphPoint point;
    if (!takePoint(id, point))
        return;
    // The typed x and y are kept as they are; snapping affects just the column drawn. The parent
    // is not told here, so the caller has to pass the change on, as leftDoubleClick() does.
    point.x = x;
    point.y = y;
    point.column = snap ? snapToGrid(xToPixel(x)) : xToPixel(x);
    point.row = yToPixel(y);
    graph->showCoordinates(x, y);
    writePoint(point);
}

std::unique_ptr<DeletePointsCommand> TLLayerGraph::deleteSelectedPoints()
{
    auto command = std::make_unique<DeletePointsCommand>(*this);
    // The command has already run when it is returned, so a caller that keeps it has just Undo()
    // left to call.
    command->Do();
    dirty = true;
    return command;
}

bool DeletePointsCommand::Do()
{
    // A copy is walked because deleting a point also erases its column from the layer's selection,
    // which would break a loop over the set itself.
    const std::set<int32_t> columns = layer.selection;
    for (int32_t column : columns)
    {
        int32_t at = 0;
        int32_t row = 0;
        if (layer.getPointPixels(column, at, row))
        {
            removed.emplace_back(at, row);
            layer.deletePointAtPixel(column);
        }
        else
            logErrorLine() << "DeletePoints - can't find point";
    }
    layer.selection.clear();
    return true;
}

bool DeletePointsCommand::Undo()
{
    while (!removed.empty())
    {
        const auto [column, row] = removed.back();
        removed.pop_back();
        // The saved column is absolute, while addPointAtPixel() adds the scroll offset itself.
        // Taking the present offset off first cancels that, even if the view has scrolled since
        // the deletion.
        layer.addPointAtPixel(column - layer.scrollOffset, row);
    }
    return true;
}

// --- Mouse and keys ---

void TLLayerGraph::leftDown(int x, int y)
{
    // Captured before the bounds test, so that the release in leftUp() has its match even for a
    // press in the margin.
    parent->captureMouse();
    // Read once at the press, so the moves that follow use the same mode.
    slideMode = graph->getSlideMode();
    int32_t column = x - kLeftMargin;
    const int32_t row = y - kTopMargin;
    if (!inGraph(column, row))
        return;
    // Grid lines lie at absolute columns, so the offset is added for the snap and taken off again.
    if (snap)
        column = snapToGrid(column + scrollOffset) - scrollOffset;
    lastColumnPressed = column;
    lastRowPressed = row;
    if (const uint64_t id = findPointNear(column, row))
    {
        const GraphPoint& point = points.at(xById.at(id));
        // With Control or Meta held a press toggles the point in the selection; without them the
        // selection becomes that point alone.
        if (modifiers & (LayerModifier::Control | LayerModifier::Meta))
        {
            if (selection.count(point.column))
            {
                selection.erase(point.column);
                dirty = true;
                return;
            }
            selection.insert(point.column);
        }
        else
            selection = {point.column};
        graph->showCoordinates(point.x, point.y);
    }
    else if (!findPointAtPixelX(column))
        addPointAtPixel(column, row);
    dirty = true;
}

void TLLayerGraph::mouseMovedTo(int x, int y)
{
    if (!(mouseState & LayerMouseState::LeftPressed) || !(mouseState & LayerMouseState::Dragging))
        return;
    selection.clear();
    const int32_t column = x - kLeftMargin;
    if (column < 0 || column > graphWidth || y < 0 || y >= graphHeight + 2 * kTopMargin)
        return;
    int32_t row = y - kTopMargin;
    // One pixel of travel each way is ignored, so a shaky click does not move the point. From a
    // press at 100, 50 a move to 101, 51 does nothing, while 102, 50 drags.
    if (std::abs(column - lastColumnPressed) <= 1 && std::abs(row - lastRowPressed) <= 1)
        return;
    // The test above lets the mouse stray into the top and bottom margins; the clamp then holds
    // the point at the highest or lowest value.
    row = std::clamp(row, 0, graphHeight - 1);
    if (!grabbedId)
        grabbedId = findPointNear(lastColumnPressed, lastRowPressed);
    if (!grabbedId)
        return;
    const uint64_t other = findOtherPointAtPixelX(grabbedId, column);
    if (!slideMode)
    {
        // Outside slide mode the dragged point replaces another one whose column it comes near,
        // whatever that one's row.
        if (other)
            deletePointById(other);
        movePoint(grabbedId, column, row);
        dragMoved = true;
    }
    else
        slidePoint(grabbedId, column, row);
    // The grabbed id is dropped after each step, and the next move finds the point again near
    // these pixels, so they have to follow it.
    lastColumnPressed = column;
    lastRowPressed = row;
    grabbedId = 0;
    dirty = true;
}

void TLLayerGraph::leftUp(int, int)
{
    dragMoved = false;
    parent->releaseMouse();
}

void TLLayerGraph::leftDoubleClick(int x, int y)
{
    const int32_t column = x - kLeftMargin;
    const int32_t row = y - kTopMargin;
    if (!inGraph(column, row))
        return;
    const uint64_t id = findPointNear(column, row);
    if (!id || !pointEntry)
        return;
    // Copied, not referenced: events run while the entry dialog is open, and a reload would
    // destroy the stored point.
    const GraphPoint point = points.at(xById.at(id));
    std::string xText = doubleToString(point.x);
    std::string yText = doubleToString(point.y);
    if (!pointEntry(xText, yText))
        return;
    double newX = 0.0;
    double newY = 0.0;
    if (!readCoordinate(xText, newX) || !readCoordinate(yText, newY))
        return;
    if (newX == point.x && newY == point.y)
        return;
    // Onto another point's x the move is refused: both stay.
    if (newX != point.x && points.count(newX))
        return;
    // The dialog may have outlived the point (an idle reload).
    if (!xById.count(id))
        return;
    movePointToValue(id, newX, newY);
    // Deletion comes first here as well: changing x 2, y 0.5 to y 0.8 sends the same x twice, and
    // the later add has to win.
    graph->deletePoint(point.x);
    graph->addPoint(newX, newY);
    dirty = true;
}

void TLLayerGraph::zoom(bool halve)
{
    // The remembered press position is in pixels of the current scale, so once dragMoved is set
    // the scale holds until leftUp().
    if (dragMoved)
        return;
    if (halve)
    {
        if (pixelsPerUnit < 2)
            return;
        // Integer halving loses the remainder: 25 becomes 12, and zooming back in gives 24. A
        // scale of 1 is not halved, which keeps it from reaching 0 and being divided by.
        pixelsPerUnit /= 2;
    }
    else
    {
        if (pixelsPerUnit >= kMaxPixelsPerUnit)
            return;
        pixelsPerUnit *= 2;
    }
    lastColumn = xByColumn.empty() ? 0 : xByColumn.rbegin()->first;
    updateTotal();
    relayoutNeeded = true;
    dirty = true;
}

void TLLayerGraph::keyDown(int key)
{
    if (key == WXK_BACK || key == WXK_DELETE)
        deleteSelectedPoints();
    else if (isZoomOutKey(key))
        zoom(true);
    else if (isZoomInKey(key))
        zoom(false);
}

void TLLayerGraph::wheelUp(int, int)
{
    zoom(true);
}

void TLLayerGraph::wheelDown(int, int)
{
    zoom(false);
}

void TLLayerGraph::getExtent(int& width, int& height)
{
    width = totalWidth + 10;
    height = 0;
}

// --- Positions ---

bool TLLayerGraph::columnVisible(double x) const
{
    const int32_t column = xToPixel(x) - scrollOffset;
    return column >= 0 && column < graphWidth;
}

void TLLayerGraph::idle(double)
{
    if (!graph->hasMultiplePositions())
    {
        const double position = graph->getPosition();
        if (position != playPosition)
        {
            playPosition = position;
            // A position outside the view matters too if a line is on screen, since that line may
            // have to be erased.
            if (columnVisible(position) || cursorShown)
                dirty = true;
        }
        return;
    }
    severalPositions = true;
    newPositions.clear();
    graph->getPositions(newPositions);
    // Positions are compared by index, and one past the old list counts as changed: going from 0.5
    // alone to 0.5 and 1.2 makes the second one new.
    for (size_t i = 0; i < newPositions.size(); ++i)
        if ((i >= positions.size() || positions[i] != newPositions[i]) &&
            (columnVisible(newPositions[i]) || cursorShown))
            dirty = true;
    positions.assign(newPositions.begin(), newPositions.end());
}

// --- Drawing ---

void TLLayerGraph::layoutPoints()
{
    if (!relayoutNeeded)
        return;
    // The index is rebuilt from nothing because its keys depend on the scale. Points are walked by
    // rising x, so of several in one column the last is the one indexed.
    xByColumn.clear();
    for (auto& [x, point] : points)
    {
        point.column = xToPixel(point.x);
        point.row = yToPixel(point.y);
        xByColumn[point.column] = x;
    }
    relayoutNeeded = false;
}

void TLLayerGraph::prepare(const LayerRect& view, int offset)
{
    const int32_t height = view.height - 2 * kTopMargin;
    // Compared before the new height and offset are stored below; afterwards the difference would
    // be gone. The height must in turn be stored before layoutPoints(), whose rows are worked out
    // from it.
    if (height != graphHeight || offset != scrollOffset || reloadNeeded)
    {
        relayoutNeeded = true;
        reloadNeeded = false;
    }
    graphHeight = height;
    graphWidth = view.width - 2 * kLeftMargin;
    scrollOffset = offset;
    lastColumn = xByColumn.empty() ? 0 : xByColumn.rbegin()->first;
    updateTotal();

    if (xByColumn.size() > shown.vertices.capacity())
    {
        logInfoLine() << "TLLayerGraph::drawGraph need bigger point array: " << xByColumn.size();
        shown.vertices.reserve(xByColumn.size() + 100);
        shown.selected.reserve(xByColumn.size() + 100);
    }
    layoutPoints();

    GraphPicture& p = shown;
    p.gridLines.clear();
    int32_t first = 0;
    // Rounds the offset up to the next grid line: at an offset of 120 and 50 pixels per unit, 169
    // / 50 gives 3 and so column 150, drawn 30 pixels right of the left margin with the label 3.
    if (scrollOffset > 0)
        first = (scrollOffset + pixelsPerUnit - 1) / pixelsPerUnit * pixelsPerUnit;
    for (int32_t column = first; column < graphWidth + scrollOffset; column += pixelsPerUnit)
        p.gridLines.push_back({column - scrollOffset + kLeftMargin, column / pixelsPerUnit});

    p.positionLines.clear();
    const auto addLine = [&](double x)
    {
        if (columnVisible(x))
            p.positionLines.push_back(xToPixel(x) - scrollOffset + kLeftMargin);
    };
    if (!severalPositions)
        addLine(playPosition);
    else
        for (double x : positions)
            addLine(x);
    // Kept for idle(), which needs to know whether the last picture had a position line.
    cursorShown = !p.positionLines.empty();
    p.topRule = kTopMargin;
    p.middleRule = graphHeight / 2 + kTopMargin;
    p.bottomRule = graphHeight + kTopMargin;
    p.ruleRight = graphWidth + kLeftMargin;

    p.leadIn = false;
    p.vertices.clear();
    p.selected.clear();
    const auto firstVisible = xByColumn.lower_bound(scrollOffset);
    if (firstVisible == xByColumn.end())
        return;
    const auto pointAt = [&](std::map<int32_t, double>::const_iterator it) -> const GraphPoint&
    { return points.at(it->second); };
    if (firstVisible != xByColumn.begin())
    {
        const GraphPoint& before = pointAt(std::prev(firstVisible));
        const GraphPoint& after = pointAt(firstVisible);
        // The row where the segment from the last hidden point crosses the left edge. With an
        // offset of 100, a point at column 80, row 40 and the next at column 130, row 90, this is
        // 90 + 30 * -50 / 50, which is 60.
        const int32_t edgeRow = after.row + (after.column - scrollOffset) * (before.row - after.row) /
                                                (after.column - before.column);
        p.leadIn = true;
        p.leadInFrom = {kLeftMargin + 1, edgeRow + kTopMargin};
        p.leadInTo = windowPixelOf(after);
    }
    // With no point inside the view, the lead-in segment alone crosses it, and no vertices are
    // needed.
    if (firstVisible->first > scrollOffset + graphWidth)
        return;
    // Up to the first point past the right edge: the same pixels as all.
    for (auto it = firstVisible; it != xByColumn.end(); ++it)
    {
        p.vertices.push_back(windowPixelOf(pointAt(it)));
        // Pushed in step with vertices, as drawCurve() reads both lists with the same index.
        p.selected.push_back(selection.count(it->first) > 0);
        if (it->first > scrollOffset + graphWidth)
            break;
    }
}

void TLLayerGraph::drawGrid(wxDC& dc)
{
    const GraphPicture& p = shown;
    dc.SetPen(greyPen);
    for (const GraphPicture::Label& line : p.gridLines)
    {
        dc.DrawLine(line.x, p.topRule, line.x, p.bottomRule);
        dc.DrawText(wxString::Format("%d", line.units), line.x, p.topRule);
    }
    // Drawn after the grid, so a play position stays visible where it falls on a grid line.
    dc.SetPen(bluePen);
    for (int x : p.positionLines)
        dc.DrawLine(x, p.topRule, x, p.bottomRule);
    dc.SetPen(greyPen);
    for (int y : {p.topRule, p.middleRule, p.bottomRule})
        dc.DrawLine(kLeftMargin, y, p.ruleRight, y);
}

void TLLayerGraph::drawCurve(wxDC& dc)
{
    const GraphPicture& p = shown;
    if (p.leadIn)
    {
        dc.SetPen(redPen);
        dc.DrawLine(p.leadInFrom.x, p.leadInFrom.y, p.leadInTo.x, p.leadInTo.y);
    }
    for (size_t i = 0; i < p.vertices.size(); ++i)
    {
        dc.SetPen(p.selected[i] ? bluePen : redPen);
        dc.SetBrush(p.selected[i] ? blueBrush : redBrush);
        dc.DrawEllipse(p.vertices[i].x - 3, p.vertices[i].y - 3, 6, 6);
    }
    if (p.vertices.size() >= 2)
    {
        dc.SetPen(redPen);
        static_assert(sizeof(GraphPixel) == sizeof(wxPoint), "points are handed over as they are");
        // The cast needs GraphPixel to hold its coordinates in the same types and order as
        // wxPoint, while the assertion compares just the sizes. A change to the struct's fields
        // has to keep that layout.
        dc.DrawLines(int(p.vertices.size()), reinterpret_cast<const wxPoint*>(p.vertices.data()));
    }
}

void TLLayerGraph::draw(wxDC& dc, const LayerRect& view, int offset, int)
{
    // The picture has to be ready before the lambda runs, since both drawing methods read it
    // instead of the points. The dirty flag is cleared once it has been painted.
    prepare(view, offset);
    drawBuffered(dc, backBuffer,
                 [this](wxDC& memory)
                 {
                     drawGrid(memory);
                     drawCurve(memory);
                 });
    dirty = false;
}

} // namespace zentor
