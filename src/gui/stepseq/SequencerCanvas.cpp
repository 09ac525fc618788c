/*
 * Draws the note grid of one sequence into a bitmap kept as a member and copies it to the scrolled
 * window. Mouse events go to the note tools in unscrolled coordinates; the effect they return may
 * change the status text and ask for a narrow band to be repainted. Other repaints are full ones,
 * such as those after a zoom or when the idle poll sees that the play position moved. The flag
 * bandRepaint carries that choice from the request to onPaint, so it must be set before the
 * refresh is issued.
 */
#include "gui/stepseq/SequencerCanvas.h"

#include "foundation/LookupTables.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "model/editors/StepSequencerPort.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>

namespace zentor
{

namespace
{
constexpr int kBitmapWidth = 1700;
constexpr int kScrollUnit = 16;
// Together with the scroll unit this gives the bitmap's height: 129 * 16 = 2064 pixels.
constexpr int kVirtualUnits = 129;

// The fallback is returned when the module has no parameter with this id.
int integerOf(Trunel& module, int32_t id, int fallback)
{
    int value = fallback;
    if (Parameter* parameter = module.getParameter(id))
        parameter->getValue(value);
    return value;
}

wxPen greyPen(int grey)
{
    return wxPen(wxColour(grey, grey, grey), 1, wxPENSTYLE_SOLID);
}
} // namespace

SequencerCanvas::SequencerCanvas(wxWindow* parent, Trunel& module, StepSequencerPort& cells)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 200), wxSUNKEN_BORDER | wxVSCROLL),
      module(module), cells(cells), tools(cells, geometry, translate("Velocity")),
      bitmap(kBitmapWidth, kVirtualUnits * kScrollUnit)
{
    SetBackgroundColour(*wxBLACK);
    // onPaint covers the background itself. This style and the empty erase handler below keep the
    // system from clearing the window first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollbars(kScrollUnit, kScrollUnit, 0, kVirtualUnits);
    showCursor = Prefs::readIntOr(SettingsKeys::StepSequencer_showCursor, 1) != 0;
    Bind(wxEVT_PAINT, &SequencerCanvas::onPaint, this);
    Bind(wxEVT_SIZE, &SequencerCanvas::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // onMouse treats whatever is not a press or a motion as a release, so a type added to this
    // list needs its own branch there.
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_UP,
          wxEVT_MIDDLE_UP})
        Bind(type, &SequencerCanvas::onMouse, this);
    idleSubscription.join(static_cast<const Contextual&>(module), this);
}

SequencerCanvas::~SequencerCanvas()
{
    // join was handed this canvas, so the tie must be cut before the canvas is gone.
    idleSubscription.leave();
}

// The parameter counts from 1 and the cells from 0: 3 gives sequence 2. Values outside the range
// are clamped, so 0 gives sequence 0 and a number too high gives the last editable one.
int SequencerCanvas::sequence() const
{
    const int shown = integerOf(module, 1, 1) - 1;
    return shown < 0                                        ? 0
           : shown >= StepSequencerPort::kEditableSequences ? StepSequencerPort::kEditableSequences - 1
                                                            : shown;
}

int SequencerCanvas::steps() const
{
    return integerOf(module, 2, 32);
}

void SequencerCanvas::setZoom(int z)
{
    // The geometry has to change first, because scrollUnits() is read from it on the next line.
    // SetScrollbars also moves the view back to the top, as no position is passed.
    geometry.setZoom(z);
    SetScrollbars(NoteGridGeometry::kColumnWidth, 20, 0, geometry.scrollUnits());
    repaintAll();
}

void SequencerCanvas::repaintAll()
{
    ++fullRequests;
    // Drops a band request that is still waiting; otherwise the coming paint would take the band
    // path.
    bandRepaint = false;
    Refresh(false);
}

// Polls the play position at most once per 100 ms of accumulated time. With calls 40 ms apart, the
// sums are 40, 80 and 120, so the third call polls and the count restarts at 0.
void SequencerCanvas::onGuiIdle(double elapsedMs)
{
    idleMs += elapsedMs;
    if (idleMs < 100.0)
        return;
    const double position = cells.getPlayPosition();
    // While the position stands still nothing is repainted, which spares a full redraw ten times a
    // second.
    if (position != drawnPosition)
    {
        drawnPosition = position;
        repaintAll();
    }
    idleMs = 0.0;
}

void SequencerCanvas::onSize(wxSizeEvent& event)
{
    if (GetAutoLayout())
        Layout();
    // Skipping lets the scrolled window handle the event too and adjust its scrollbars.
    event.Skip();
}

// Each line is drawn in two parts, brighter up to the last active step and darker from there to
// the last column. The caller must have set the font and text colour for the note names.
void SequencerCanvas::drawRowLines(wxDC& dc, int firstRow, int lastRow)
{
    const int rh = geometry.rowHeight;
    const int left = NoteGridGeometry::kLeftMargin;
    const int w = NoteGridGeometry::kColumnWidth;
    const int activeEnd = left + steps() * w;
    const wxPen active = greyPen(kActiveRowGrey);
    const wxPen inactive = greyPen(kInactiveRowGrey);
    // Runs one past lastRow to draw that row's lower edge. For the full grid this gives kRows + 1
    // lines, and the second test stops it there.
    for (int i = firstRow; i <= lastRow + 1 && i <= NoteGridGeometry::kRows; ++i)
    {
        const int y = NoteGridGeometry::kTopMargin + i * rh;
        dc.SetPen(active);
        dc.DrawLine(left, y, activeEnd, y);
        dc.SetPen(inactive);
        dc.DrawLine(activeEnd, y, left + NoteGridGeometry::kSteps * w, y);
    }
    // Rows run downwards from the highest note: row 0 is note 127 and row 67 is note 60.
    for (int r = firstRow; r <= lastRow; ++r)
        dc.DrawText(noteName(127 - r), 2, r * rh + rh / 2);
}

void SequencerCanvas::drawColumnLines(wxDC& dc)
{
    const std::vector<int> greys = columnLineGreys(steps());
    const int top = NoteGridGeometry::kTopMargin;
    const int bottom = top + NoteGridGeometry::kRows * geometry.rowHeight;
    // No grey is negative, so the first line always sets a pen. After that the pen changes only
    // where the grey does.
    int pen = -1;
    // One line more than there are steps, for the right edge, so columnLineGreys must supply at
    // least kSteps + 1 entries.
    for (int k = 0; k <= NoteGridGeometry::kSteps; ++k)
    {
        if (greys[size_t(k)] != pen)
        {
            pen = greys[size_t(k)];
            dc.SetPen(greyPen(pen));
        }
        const int x = NoteGridGeometry::kLeftMargin + k * NoteGridGeometry::kColumnWidth;
        dc.DrawLine(x, top, x, bottom);
    }
}

void SequencerCanvas::drawGrid(wxDC& dc)
{
    dc.SetFont(*wxSMALL_FONT);
    dc.SetTextForeground(*wxLIGHT_GREY);
    drawRowLines(dc, 0, NoteGridGeometry::kRows - 1);
    drawColumnLines(dc);
}

void SequencerCanvas::drawNotes(wxDC& dc, int firstRow, int lastRow)
{
    const int seq = sequence();
    const int w = NoteGridGeometry::kColumnWidth;
    const int h = geometry.rowHeight;
    // These three shapes depend only on the cell size and are built once per call. A hold also
    // depends on its length, so it is built for each note.
    const std::vector<GridPoint> single = noteShape(NoteShapeKind::Single, w, h);
    const std::vector<GridPoint> start = noteShape(NoteShapeKind::Start, w, h);
    const std::vector<GridPoint> end = noteShape(NoteShapeKind::End, w, h);
    std::vector<wxPoint> points;
    auto draw = [&](const std::vector<GridPoint>& shape, int x, int y)
    {
        points.clear();
        for (const GridPoint& p : shape)
            points.emplace_back(p.x, p.y);
        dc.DrawPolygon(int(points.size()), points.data(), x, y, wxODDEVEN_RULE);
    };
    for (int r = firstRow; r <= lastRow; ++r)
    {
        const int note = 127 - r;
        const float* rgb = noteColour(note);
        for (const NoteDraw& shape : noteRowShapes(cells, seq, note))
        {
            const wxColour colour(noteChannel(shape.velocity, rgb[0]), noteChannel(shape.velocity, rgb[1]),
                                  noteChannel(shape.velocity, rgb[2]));
            dc.SetBrush(wxBrush(colour));
            dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
            const int x = shape.step * w + NoteGridGeometry::kLeftMargin;
            // One pixel lower than the row line, so that the line above stays visible.
            const int y = NoteGridGeometry::kTopMargin + r * h + 1;
            switch (shape.kind)
            {
            case NoteShapeKind::Single:
                draw(single, x, y);
                break;
            case NoteShapeKind::Start:
                draw(start, x, y);
                break;
            case NoteShapeKind::Hold:
                draw(noteShape(NoteShapeKind::Hold, w, h, shape.length), x, y);
                break;
            case NoteShapeKind::End:
                draw(end, x, y);
                break;
            }
        }
    }
}

// The order matters, as later steps paint over earlier ones: background, grid, notes, then the
// play cursor on top.
void SequencerCanvas::drawAll(wxDC& dc, int width, int height)
{
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, width, height);
    drawGrid(dc);
    drawNotes(dc, 0, NoteGridGeometry::kRows - 1);
    if (showCursor)
    {
        const int x = geometry.cursorX(cells.getPlayPosition());
        dc.SetPen(*wxGREEN_PEN);
        dc.DrawLine(x, 0, x, height);
    }
}

// Redraws the rows around the box in the bitmap and returns the area to copy, in unscrolled
// coordinates. If kTopMargin were 0 and rows 16 high, a box at y 96 with height 32 would give row
// 6 and an area from 80 to 127. Rows 4 to 8 would be drawn again.
wxRect SequencerCanvas::drawBand(wxDC& dc, const wxRect& box)
{
    const wxPoint origin = box.GetTopLeft();
    const int rh = geometry.rowHeight;
    const int row = int((origin.y - NoteGridGeometry::kTopMargin) / double(rh));
    int top = rh * (row - 1) + NoteGridGeometry::kTopMargin;
    if (top < 0)
        top = 0;
    const wxRect area(origin.x, top, box.width, box.height + rh);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(area);
    // Drawing starts above the cleared area, so the lines and shapes that border it are whole
    // again.
    const int first = std::max(0, row - 2);
    // Every row the black rectangle touches is drawn again (an expose can
    // widen the band's box).
    const int lowest = int((area.GetBottom() - NoteGridGeometry::kTopMargin) / double(rh));
    const int last = std::min(NoteGridGeometry::kRows - 1, std::max(row + 2, lowest));
    dc.SetFont(*wxSMALL_FONT);
    dc.SetTextForeground(*wxLIGHT_GREY);
    drawRowLines(dc, first, last);
    drawColumnLines(dc);
    drawNotes(dc, first, last);
    return area;
}

void SequencerCanvas::onPaint(wxPaintEvent&)
{
    // wxWidgets requires a wxPaintDC in every paint handler, even on a path that draws little, or
    // the system may keep asking for the paint.
    wxPaintDC window(this);
    // The bitmap keeps its content between paints, so the band path has to renew only a part of
    // it.
    wxMemoryDC dc(bitmap);
    if (!bandRepaint)
    {
        // Shifts the window's origin by the scroll position, so both contexts can use the same
        // unscrolled coordinates in Blit.
        DoPrepareDC(window);
        ++fullPaints;
        const wxSize virtualSize = GetVirtualSize();
        const int width = virtualSize.x > 0 ? virtualSize.x : 700;
        const int height = virtualSize.y;
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        drawAll(dc, width, height);
        window.Blit(0, 0, width, height, &dc, 0, 0);
        return;
    }
    ++bandPaints;
    // Cleared at once, so that a later expose, which sets no flag, gets a full paint.
    bandRepaint = false;
    const wxRect box = GetUpdateRegion().GetBox();
    // The update region is in window coordinates while the bitmap is unscrolled, so the corner is
    // converted before drawing.
    const wxRect area = drawBand(dc, wxRect(CalcUnscrolledPosition(box.GetTopLeft()), box.GetSize()));
    DoPrepareDC(window);
    window.Blit(area.x, area.y, area.width, area.height, &dc, area.x, area.y);
}

void SequencerCanvas::apply(const NoteGridTools::Effect& effect)
{
    // Unchanged leaves the status text alone, Show writes the effect's text, and the remaining
    // case clears it. The window may be absent or have no status bar.
    if (effect.status != NoteGridTools::Effect::Unchanged && statusWindow && statusWindow->GetStatusBar())
        statusWindow->SetStatusText(
            effect.status == NoteGridTools::Effect::Show ? wxString::FromUTF8(effect.text) : wxString(), 0);
    if (effect.repaintBand)
    {
        bandRepaint = true;
        // RefreshRect expects window coordinates, which is why the tools also receive the
        // unscrolled event's raw window y. The band spans the whole grid width and is two rows
        // high plus the top margin.
        RefreshRect(
            wxRect(0, effect.bandTop,
                   NoteGridGeometry::kSteps * NoteGridGeometry::kColumnWidth + NoteGridGeometry::kLeftMargin,
                   NoteGridGeometry::kTopMargin + 2 * geometry.rowHeight),
            false);
    }
}

void SequencerCanvas::onMouse(wxMouseEvent& event)
{
    // With the view scrolled down by 160 pixels, a click at window y 40 has the logical y 200. The
    // cell is found from the logical point, the repaint from the window one.
    const wxPoint logical = CalcUnscrolledPosition(event.GetPosition());
    const double x = logical.x;
    const double y = logical.y;
    const double windowY = event.GetY();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        apply(tools.leftDown(x, y, windowY, sequence(), event.ControlDown()));
    else if (type == wxEVT_RIGHT_DOWN)
        apply(tools.rightDown(x, y, windowY, sequence()));
    else if (type == wxEVT_MIDDLE_DOWN)
        apply(tools.middleDown(x, y, windowY, sequence()));
    else if (type == wxEVT_MOTION)
        apply(tools.motion(x, y, windowY, sequence()));
    else
        apply(tools.release());
    // Lets the default handling run as well, such as taking the focus on a click.
    event.Skip();
}

} // namespace zentor
