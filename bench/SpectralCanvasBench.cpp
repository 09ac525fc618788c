// The spectral curve canvases against the least their pictures take, in the
// same run and the same device context:
// - spectralGraphPaintOverPolyline: a spectral graph canvas's paint at 512
//   and 8192 bins against its labels and one precomputed polyline of its
//   vertices; the counter "ratio" should stay below 1.5.
// - analyzerRefreshOverTable: a four-channel analyser panel's refresh (the
//   rows read into the curves, the rows cleared) and paint at 8192 bins
//   against copying the values into a table and drawing four precomputed
//   polylines with the same labels; "ratio" below 1.5.
// The toolkit runs on an X server of the benchmark's own.

#ifdef TRUNEL_BENCH_GUI

#include "BenchToolkit.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/spectral/SpectralCanvas.h"
#include "gui/spectral/SpectralPanels.h"
#include "model/editors/SpectralCurves.h"
#include "model/module/Trunel.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

// One piece of axis text and its top-left drawing position, worked out ahead so that the timed
// reference only has to draw it.
struct Label
{
    wxString text;
    wxPoint at;
};

// A module of the type at 2 x bins FFT size, its rows filled with a curve
// that moves with `phase`.
struct SpectralModuleRig
{
    // The FFT size is twice the bin count, so 512 bins ask for 1024 and 8192 bins for 16384.
    SpectralModuleRig(const char* type, int bins) : dsp(44100, 256, 2 * bins, 2, 0, false), context(&dsp)
    {
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        module.reset(factory.createTrunel(&context, type));
        module->init(&context, &dsp);
        // A second view of the object that module owns: it is not deleted here, and the type
        // passed in has to implement SpectralCurves for the rig to be usable.
        curves = dynamic_cast<SpectralCurves*>(module.get());
    }
    void fill(int rows, int bins, double phase) const
    {
        // One flat index runs through all rows, so 4 rows of 8192 bins cover 0 to 32767. The sine
        // is scaled and shifted to stay within 0 to 1; index 0 at phase 0 gives 0.5.
        for (int index = 0; index < rows * bins; ++index)
            curves->setValue(index, float(0.5 + 0.5 * std::sin(index * 0.01 + phase)));
    }

    // Declaration order matters: context takes the address of dsp, so dsp is built first, and
    // module, declared after both and the factory, is destroyed before them.
    DSPInfo dsp;
    test::NullContext context;
    BasicTrunelsFactory factory;
    std::unique_ptr<Trunel> module;
    SpectralCurves* curves = nullptr;
};

// The labels a canvas draws, as it places them, for the plot.
std::vector<Label> labelsOf(const SpectralPlot& plot, wxDC& dc)
{
    std::vector<Label> labels;
    const int ch = dc.GetCharHeight();
    const int cw = dc.GetCharWidth();
    const int h = plot.height;
    // The plot starts 20 pixels down, and half a character height is taken off to centre text on
    // its level. With h 300 and ch 10, step 5 lands at 20 + 150 - 5 = 165.
    labels.push_back({"     0 -", wxPoint(0, int(20.0 - ch / 2.0))});
    for (int step = 1; step < 10; ++step)
        labels.push_back(
            {wxString::Format("  -%d -", step * 10), wxPoint(0, int(20.0 + 0.1 * step * h - ch / 2.0))});
    labels.push_back({"  -oo -", wxPoint(0, int(20.0 + h - ch / 2.0))});
    labels.push_back({"|", wxPoint(int(plot.left - 0.1 * cw), h + 50 - 2 * ch)});
    labels.push_back({"0", wxPoint(int(plot.left - 0.25 * cw), h + 50 - ch)});
    const std::vector<double> frequencies = plot.axisFrequencies();
    const int n = int(frequencies.size());
    // The zero mark is already placed, so label i takes frequency i - 1 and the last one falls on
    // the right edge. With width 800, left 50 and n 8, the marks run from x 150 to 850.
    for (int i = 1; i <= n; ++i)
    {
        const wxString text = wxString::Format("%.2f", frequencies[size_t(i - 1)]);
        const float x = float(plot.width * i) / float(n) + float(plot.left);
        labels.push_back({"|", wxPoint(int(x - 0.1f * float(cw)), h + 50 - 2 * ch)});
        // Centres the number under its mark by estimating its width as character count times
        // average character width.
        labels.push_back({text, wxPoint(int(x - float(text.length()) * float(cw) / 2.0f), h + 50 - ch)});
    }
    return labels;
}

// Makes one vertex per plotted column, not per bin, using the canvas's own mappings. The curve is
// read from the canvas, so its points must be set before this is called.
std::vector<wxPoint> polylineOf(const SpectralCanvas& canvas, int c)
{
    const SpectralPlot& plot = canvas.plot();
    std::vector<wxPoint> line;
    for (int column = 0; column < plot.points; ++column)
        line.emplace_back(plot.columnToPixel(column),
                          plot.referenceToRow(canvas.curvePoints(c)[canvas.columnToBin(column)]));
    return line;
}

// Sets the pen and clears the background just as the timed canvas side does, so that both sides
// carry that cost.
void drawReference(wxDC& dc, const std::vector<Label>& labels, const std::vector<std::vector<wxPoint>>& lines)
{
    dc.SetPen(*wxBLACK_PEN);
    dc.Clear();
    for (const Label& label : labels)
        dc.DrawText(label.text, label.at);
    for (const std::vector<wxPoint>& line : lines)
        dc.DrawLines(int(line.size()), line.data());
}

struct Drawing
{
    explicit Drawing(const wxSize& size) : bitmap(size.GetWidth(), size.GetHeight())
    {
        dc.SelectObject(bitmap);
        dc.SetFont(*wxSMALL_FONT);
        dc.SetBackground(*wxWHITE_BRUSH);
    }
    // A bitmap should be deselected from its memory DC before it is destroyed, hence this step
    // ahead of the members' own destruction.
    ~Drawing() { dc.SelectObject(wxNullBitmap); }
    wxBitmap bitmap;
    wxMemoryDC dc;
};

void spectralGraphPaintOverPolyline(benchmark::State& state)
{
    bench::Toolkit::ensure();
    const int bins = int(state.range(0));
    SpectralModuleRig rig("com.zentor.SpectralGraph", bins);
    rig.fill(1, bins, 0.0);
    ContainedGUI reporter;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "spectral", wxPoint(20, 20), wxSize(900, 420));
    auto* canvas = new GraphCanvas(frame, *rig.module, *rig.curves, reporter);
    canvas->SetSize(860, 380);
    frame->Show();
    bench::pendingEvents();
    // The canvas keeps its own points; they are filled here because both draw and polylineOf work
    // from them.
    for (int bin = 0; bin < bins; ++bin)
        canvas->setPoint(bin, rig.curves->getValue(bin));
    Drawing drawing(canvas->GetClientSize());
    canvas->draw(drawing.dc);
    const std::vector<Label> labels = labelsOf(canvas->plot(), drawing.dc);
    const std::vector<std::vector<wxPoint>> lines = {polylineOf(*canvas, 0)};
    std::chrono::steady_clock::duration paint{}, reference{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        drawing.dc.SetPen(*wxBLACK_PEN);
        drawing.dc.Clear();
        canvas->draw(drawing.dc);
        // This one reading ends the canvas's share and starts the reference's, so no time falls
        // between them.
        const auto drawn = std::chrono::steady_clock::now();
        drawReference(drawing.dc, labels, lines);
        const auto end = std::chrono::steady_clock::now();
        paint += drawn - start;
        reference += end - drawn;
    }
    // The ratio is of times summed over all iterations: 3 ms against 2 ms gives 1.5. The floor of
    // one tick prevents division by zero.
    state.counters["ratio"] = double(paint.count()) / double(std::max<int64_t>(reference.count(), 1));
    // Destroying the frame takes its child canvas along. Pending events are then run while rig and
    // reporter, which the canvas was given by reference, still exist.
    frame->Destroy();
    bench::pendingEvents();
}
BENCHMARK(spectralGraphPaintOverPolyline)->Arg(512)->Arg(8192)->Unit(benchmark::kMicrosecond);

void analyzerRefreshOverTable(benchmark::State& state)
{
    bench::Toolkit::ensure();
    constexpr int kBins = 8192;
    constexpr int kChannels = 4;
    SpectralModuleRig rig("com.zentor.SpectralGraphAnalyzer_4", kBins);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "analyser", wxPoint(20, 20), wxSize(900, 420));
    auto* panel = new SpectralDisplayGraphGUI(*rig.module, *rig.curves, frame);
    panel->SetSize(880, 400);
    frame->Show();
    bench::pendingEvents();
    DisplayGraphCanvas* canvas = panel->canvas();
    // The reference draws the vertices of the same curves.
    rig.fill(kChannels, kBins, 0.0);
    // Moves the filled rows into the canvas's curves, which must happen before polylineOf reads
    // them.
    panel->idle(100.0);
    Drawing drawing(canvas->GetClientSize());
    canvas->draw(drawing.dc);
    const std::vector<Label> labels = labelsOf(canvas->plot(), drawing.dc);
    std::vector<std::vector<wxPoint>> lines;
    for (int c = 0; c < kChannels; ++c)
        lines.push_back(polylineOf(*canvas, c));
    // Allocated once outside the loop, so the reference is charged for copying only.
    std::vector<float> table(size_t(kBins) * kChannels);
    std::chrono::steady_clock::duration refresh{}, reference{};
    for (auto _ : state)
    {
        // Each refresh clears the rows, so they are refilled before the clock starts. The phase
        // stays 0.0 to keep the curves equal to the precomputed polylines.
        rig.fill(kChannels, kBins, 0.0);
        const auto start = std::chrono::steady_clock::now();
        panel->idle(100.0);
        drawing.dc.SetPen(*wxBLACK_PEN);
        drawing.dc.Clear();
        canvas->draw(drawing.dc);
        const auto refreshed = std::chrono::steady_clock::now();
        for (size_t index = 0; index < table.size(); ++index)
            table[index] = rig.curves->getValue(int(index));
        // Keeps the compiler from dropping the copy, since nothing else reads the table.
        benchmark::DoNotOptimize(table.data());
        drawReference(drawing.dc, labels, lines);
        const auto end = std::chrono::steady_clock::now();
        refresh += refreshed - start;
        reference += end - refreshed;
    }
    state.counters["ratio"] = double(refresh.count()) / double(std::max<int64_t>(reference.count(), 1));
    frame->Destroy();
    bench::pendingEvents();
}
BENCHMARK(analyzerRefreshOverTable)->Unit(benchmark::kMillisecond);

} // namespace

#endif
