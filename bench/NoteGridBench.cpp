// The step sequencer's note grid with a note on each step of 32 rows: a
// full paint's drawing into the grid's bitmap against the same lines,
// labels and polygons replayed from a list made beforehand into the same
// context ("ratio_to_replay", at most 1.3), and a band paint against a full
// one ("band_to_full", at most 0.2). The toolkit runs on an X server of
// the benchmark's own.

#ifdef TRUNEL_BENCH_GUI

#include "BenchToolkit.h"
#include "foundation/LookupTables.h"
#include "gui/stepseq/NoteGridRules.h"
#include "gui/stepseq/SequencerCanvas.h"
#include "modules/sequencers/MIDIStepSequencer.h"

#include <benchmark/benchmark.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

// Takes its own copy, so the caller's order stays as it was. The values must not be empty. With
// the 21 iterations registered below, index 10 has ten values on each side; an even count would
// give the upper of the two middle values.
double gridMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double gridMilliseconds(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// What a full paint draws, as a list.
struct Recorded
{
    // One grey level serves as red, green and blue.
    struct Line
    {
        int grey, x1, y1, x2, y2;
    };
    struct Label
    {
        std::string text;
        int x, y;
    };
    // The points are relative to x and y, which replay passes to DrawPolygon as the offset.
    struct Shape
    {
        wxColour colour;
        std::vector<wxPoint> points;
        int x, y;
    };
    std::vector<Line> lines;
    std::vector<Label> labels;
    std::vector<Shape> shapes;
};

// Works out positions, colours and outlines once, so that replay spends its time on drawing and
// not on reading cells. Rows run downwards from note 127: note 40 is row 87, and its shapes start
// at top + 87 * 16 + 1, one pixel below the row's upper line.
Recorded record(const StepSequencerPort& cells, int steps)
{
    Recorded list;
    const int left = NoteGridGeometry::kLeftMargin;
    const int top = NoteGridGeometry::kTopMargin;
    const int w = NoteGridGeometry::kColumnWidth;
    const int h = 16;
    // 128 rows need 129 lines. Each is split where the active steps end; with steps at 32 the
    // second part has no length but is still drawn.
    for (int i = 0; i <= 128; ++i)
    {
        list.lines.push_back({kActiveRowGrey, left, top + i * h, left + steps * w, top + i * h});
        list.lines.push_back({kInactiveRowGrey, left + steps * w, top + i * h, left + 32 * w, top + i * h});
    }
    for (int r = 0; r < 128; ++r)
        list.labels.push_back({noteName(127 - r), 2, r * h + h / 2});
    // Must hold at least 33 greys, as the loop also draws the line that closes column 32.
    const std::vector<int> greys = columnLineGreys(steps);
    for (int k = 0; k <= 32; ++k)
        list.lines.push_back({greys[size_t(k)], left + k * w, top, left + k * w, top + 128 * h});
    for (int r = 0; r < 128; ++r)
        for (const NoteDraw& shape : noteRowShapes(cells, 0, 127 - r))
        {
            const float* rgb = noteColour(127 - r);
            Recorded::Shape drawn;
            drawn.colour = wxColour(noteChannel(shape.velocity, rgb[0]), noteChannel(shape.velocity, rgb[1]),
                                    noteChannel(shape.velocity, rgb[2]));
            for (const GridPoint& p : noteShape(shape.kind, w, h, shape.length))
                drawn.points.emplace_back(p.x, p.y);
            drawn.x = shape.step * w + left;
            drawn.y = top + r * h + 1;
            list.shapes.push_back(drawn);
        }
    return list;
}

// The order matters: the black rectangle wipes the previous paint, the shapes cover the grid
// lines, and the green line at x = 28 goes on top of everything.
void replay(wxDC& dc, const Recorded& list, int width, int height)
{
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, width, height);
    dc.SetFont(*wxSMALL_FONT);
    dc.SetTextForeground(*wxLIGHT_GREY);
    for (const Recorded::Line& line : list.lines)
    {
        // A new pen for each line, so the cost of making pens is part of the replay's time.
        dc.SetPen(wxPen(wxColour(line.grey, line.grey, line.grey), 1, wxPENSTYLE_SOLID));
        dc.DrawLine(line.x1, line.y1, line.x2, line.y2);
    }
    for (const Recorded::Label& label : list.labels)
        dc.DrawText(label.text, label.x, label.y);
    for (const Recorded::Shape& shape : list.shapes)
    {
        dc.SetBrush(wxBrush(shape.colour));
        dc.SetPen(wxPen(shape.colour, 1, wxPENSTYLE_SOLID));
        dc.DrawPolygon(int(shape.points.size()), shape.points.data(), shape.x, shape.y, wxODDEVEN_RULE);
    }
    dc.SetPen(*wxGREEN_PEN);
    dc.DrawLine(28, 0, 28, height);
}

void noteGridPaint(benchmark::State& state)
{
    // The toolkit has to be running before the frame, canvas and bitmap are made.
    bench::Toolkit::ensure();
    buildStartupTables();
    MIDIStepSequencer module;
    // A note on each step of 32 rows.
    for (int row = 0; row < 32; ++row)
        for (int step = 0; step < 32; ++step)
            module.setCell(0, step, 40 + row, 64 + row);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "grid");
    auto* canvas = new SequencerCanvas(frame, module, module);
    // All 32 steps are active, and the list is made outside the timed loop.
    const Recorded list = record(module, 32);
    const int width = 700;
    const int height = 129 * 16;
    wxBitmap bitmap(1700, height);
    std::vector<double> ratios, bands;
    {
        wxMemoryDC dc(bitmap);
        for (auto _ : state)
        {
            const double full = gridMilliseconds([&] { canvas->drawAll(dc, width, height); });
            const double replayed = gridMilliseconds([&] { replay(dc, list, width, height); });
            // The band is 37 of 2064 pixels high, about 1.8 percent of the full paint's height.
            const double band = gridMilliseconds([&] { canvas->drawBand(dc, wxRect(0, 600, 540, 37)); });
            // Ratios are taken within one iteration, so a slow spell tends to touch both sides;
            // the medians then drop outliers.
            ratios.push_back(full / replayed);
            bands.push_back(band / full);
        }
    }
    state.counters["ratio_to_replay"] = gridMedian(ratios);
    state.counters["band_to_full"] = gridMedian(bands);
    // Destroy defers the deletion of a frame, so the pending events are run here, while the module
    // that the canvas refers to still exists.
    frame->Destroy();
    bench::pendingEvents();
}
BENCHMARK(noteGridPaint)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();

} // namespace

#endif
