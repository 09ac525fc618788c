#pragma once
// The step sequencer's note grid: 32 steps across, the 128 notes down
// (note 127 on top), drawn through an off-screen bitmap, edited with the
// mouse straight in the module's cells (NoteGridRules.h), the play
// position followed on GUI idle by a green cursor. GUI thread only.

#include "foundation/IdleListeners.h"
#include "gui/stepseq/NoteGridRules.h"
#include "model/editors/IdleSubscription.h"

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

class wxFrame;

namespace zentor
{

class StepSequencerPort;
class Trunel;

class SequencerCanvas : public wxScrolledWindow, public GuiIdleListener
{
public:
    SequencerCanvas(wxWindow* parent, Trunel& module, StepSequencerPort& cells);
    ~SequencerCanvas() override;

    // The frame whose status field 0 shows the velocity texts.
    void setStatusWindow(wxFrame* window) { statusWindow = window; }
    // z in 14..32; rebuilds the rows and scroll units and repaints.
    void setZoom(int z);
    int getZoom() const { return geometry.zoom; }
    // A full repaint, without erasing.
    void repaintAll();

    void onGuiIdle(double elapsedMs) override;

    // The sequence and step count shown, from the module's parameters.
    int sequence() const;
    int steps() const;
    const NoteGridGeometry& getGeometry() const { return geometry; }
    bool showsCursor() const { return showCursor; }
    // Paints done and repaints asked for so far.
    int fullPaintCount() const { return fullPaints; }
    int bandPaintCount() const { return bandPaints; }
    int fullRepaintRequests() const { return fullRequests; }

    // The drawing of a full paint into a context (also the benchmark's).
    void drawAll(wxDC& dc, int width, int height);
    // The drawing of a band paint for the update box in logical
    // coordinates; the area it cleared and drew.
    wxRect drawBand(wxDC& dc, const wxRect& box);

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);
    void apply(const NoteGridTools::Effect& effect);
    void drawGrid(wxDC& dc);
    void drawRowLines(wxDC& dc, int firstRow, int lastRow);
    void drawColumnLines(wxDC& dc);
    void drawNotes(wxDC& dc, int firstRow, int lastRow);

    Trunel& module;
    StepSequencerPort& cells;
    NoteGridGeometry geometry;
    NoteGridTools tools;
    wxFrame* statusWindow = nullptr;
    wxBitmap bitmap;
    bool bandRepaint = false;
    bool showCursor = true;
    double idleMs = 0.0;
    double drawnPosition = 0.0;
    int fullPaints = 0;
    int bandPaints = 0;
    int fullRequests = 0;
    GuiIdleSubscription idleSubscription;
};

} // namespace zentor
