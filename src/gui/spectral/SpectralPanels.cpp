/*
 * Builds the panels around the spectral canvases and keeps canvas, module and tool bar in step.
 * makeSpectralPanel picks the panel by name, and a shared base puts the curve tools on the editor
 * window's tool bar. Parameter changes reach the canvases through refreshParameters, while the
 * display and editor panels also poll measured rows in idle, at most once per refresh interval.
 * The display panel can be frozen, which stops the polling and lets its curve be dragged out.
 */
#include "gui/spectral/SpectralPanels.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/GUIContainer.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/spectral/SpectralCanvas.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZPullUpButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/editors/SpectralCurves.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{

// The spectral graph's file parameter.
constexpr int32_t kFileParameter = 608192;
// Bin parameters per row.
constexpr int32_t kBinParameters = 8192;
// More than this many milliseconds must have gathered before a poll, so a canvas is redrawn about
// 13 times a second at most.
constexpr double kRefreshMs = 75.0;
// A colour item's id is this base + 16 x channel + colour. The base leaves the low eight bits
// clear, so onColourMenu can read both numbers back with a shift and masks.
constexpr int kColourIds = 256;
// The order must match colourPen and the stock pens of DisplayGraphCanvas, since only the index is
// passed between them.
const char* const kColourNames[4] = {"White", "Black", "Grey", "Red"};

wxString text(const std::string& literal)
{
    return wxString::FromUTF8(translate(literal));
}

// A result of 0 makes makeSpectralPanel refuse the module, so panels built there have at least one
// bin.
int spectralBinsOf(const Trunel& module)
{
    const DSPInfo* dsp = module.getDSPInfo();
    return dsp ? int(dsp->bins) : 0;
}

// The mask keeps the index inside the table: 5 gives pen 1.
const wxPen& colourPen(int colour)
{
    const wxPen* pens[4] = {wxWHITE_PEN, wxBLACK_PEN, wxGREY_PEN, wxRED_PEN};
    return *pens[colour & 3];
}

} // namespace

// Returns null for an unknown name, a module without the SpectralCurves interface or one without
// bins, so the caller has to check. The new panel is a child of the window.
ContainedGUI* makeSpectralPanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    auto* curves = dynamic_cast<SpectralCurves*>(&module);
    if (!curves || spectralBinsOf(module) <= 0)
        return nullptr;
    if (panelName == "SpectralGraphGUI")
        return new SpectralGraphGUI(module, *curves, window);
    if (panelName == "SpectralDisplayGraphGUI")
        return new SpectralDisplayGraphGUI(module, *curves, window);
    if (panelName == "SpectralEditorGraphGUI")
        return new SpectralEditorGraphGUI(module, *curves, window);
    return nullptr;
}

SpectralToolPanel::SpectralToolPanel(Trunel& module, SpectralCurves& curves, wxWindow* window, bool decibels)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(500, 400), wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), curves(curves), frame(window), bins(spectralBinsOf(module)), decibelTools(decibels)
{
    // When the window is no GUIContainer the bar stays empty; the panel then works without tool
    // buttons.
    if (auto* container = dynamic_cast<GUIContainer*>(window))
        bar = container->getToolBar();
    applySkinBackground(this);
}

// Unbind finds a handler only by the same event, id, method and object, so each pair recorded by
// bindOnBar is given back exactly as it was bound.
SpectralToolPanel::~SpectralToolPanel()
{
    // The tool bar belongs to the editor window and may outlive the panel.
    if (ZToolBar* toolbar = bar.get())
        for (size_t i = 0; i < boundIds.size(); ++i)
            toolbar->Unbind(wxEVT_MENU, boundHandlers[i], this, boundIds[i]);
}

// Without a container the ids just count up from localId, which keeps them distinct within this
// panel only.
int SpectralToolPanel::nextId()
{
    if (auto* container = dynamic_cast<GUIContainer*>(frame))
        return container->allocateControlIds(0);
    return localId++;
}

// The two lists grow together, one entry each per binding; the destructor pairs them by index. A
// handler bound to the bar in another way would not be removed there.
void SpectralToolPanel::bindOnBar(int id, void (SpectralToolPanel::*handler)(wxCommandEvent&))
{
    if (ZToolBar* toolbar = bar.get())
    {
        toolbar->Bind(wxEVT_MENU, handler, this, id);
        boundIds.push_back(id);
        boundHandlers.push_back(handler);
    }
}

void SpectralToolPanel::addTools()
{
    const char* labels[3] = {"All to min", "All to max", "Inverse"};
    for (int tool = 0; tool < 3; ++tool)
    {
        // The id is taken even when there is no tool bar. The button's place in the array is the
        // tool's number, which onTool casts to CurveTool, so the labels must keep that order.
        const int id = nextId();
        if (ZToolBar* toolbar = bar.get())
        {
            tools[tool] = toolbar->addButton(new ZButton(toolbar, id, text(labels[tool]), false));
            bindOnBar(id, &SpectralToolPanel::onTool);
        }
    }
}

void SpectralToolPanel::onTool(wxCommandEvent& event)
{
    for (int tool = 0; tool < 3; ++tool)
        if (tools[tool] && tools[tool]->GetId() == event.GetId())
            applyTool(CurveTool(tool));
}

// Runs over the module's first row. A bin with a parameter is set through it and the update is
// fired; the others are written straight to the curves. "All to min" needs no branch, as the value
// starts at 0.
void SpectralToolPanel::applyTool(CurveTool tool)
{
    const float scale = curves.getMaximum();
    for (int bin = 0; bin < bins; ++bin)
    {
        double value = 0.0;
        if (tool == CurveTool::AllToMax)
            value = double(scale);
        else if (tool == CurveTool::Inverse)
            value = decibelTools ? inverseDecibelValue(double(curves.getValue(bin)))
                                 : inverseLinearValue(double(curves.getValue(bin)), double(scale));
        // Ids from kBinParameters on belong to the next row, so a higher bin must not be looked up
        // as a parameter.
        Parameter* parameter = bin < kBinParameters ? module.getParameter(bin) : nullptr;
        if (parameter)
        {
            if (tool == CurveTool::AllToMax || (tool == CurveTool::Inverse && !decibelTools))
                module.setParameterFloat(parameter, float(value));
            else
                module.setParameterDouble(parameter, value);
            module.fireParameterUpdate(parameter, true);
        }
        else
            curves.setValue(bin, float(value));
        // Lets a derived panel update its canvas for this bin, which matters most for a bin
        // without a parameter, as no update was fired for it.
        toolChanged(bin, float(value));
    }
    Refresh();
}

// The tools use the same test for decibels as the canvas, so "Inverse" works on the scale that is
// shown.
SpectralGraphGUI::SpectralGraphGUI(Trunel& module, SpectralCurves& curves, wxWindow* window)
    : SpectralToolPanel(module, curves, window, curves.getDisplayMaximum() == 1.0f)
{
    addTools();
    fileId = nextId();
    const int selectId = nextId();

    // Row 1 is the one that grows, and it must be the canvas. The file row is therefore added
    // first, and is added even when it is empty because the module has no file parameter.
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableRow(1);
    outer->AddGrowableCol(0);
    auto* row = new wxFlexGridSizer(3, 5, 5);
    if (Parameter* fileParameter = module.getParameter(kFileParameter))
    {
        const MediaFileRow fileRow =
            addMediaFileRow(this, row, fileId, selectId, module, fileParameter, *this, this);
        file = fileRow.file;
        select = fileRow.select;
        Bind(wxEVT_MENU, &SpectralGraphGUI::onSelectFiles, this, selectId);
    }
    outer->Add(row, 0, wxLEFT | wxTOP, 5);

    graph = new GraphCanvas(this, module, curves, *this);
    graph->setStatusFrame(dynamic_cast<wxFrame*>(window));
    outer->Add(graph, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    outer->SetSizeHints(this);
}

// Only the file control has a parameter here; the curve's bins are edited on the canvas and have
// no controls.
Parameter* SpectralGraphGUI::getControlParameter(int controlId)
{
    return controlId == fileId ? module.getParameter(kFileParameter) : nullptr;
}

void SpectralGraphGUI::onSelectFiles(wxCommandEvent&)
{
    chooseMediaFilesFor(MediaKind::PVOC, frame);
}

// The set is sorted, so the status line shows the highest changed bin. For {3, 7, 608192} points 3
// and 7 are set, the file control is refreshed and bin 7 is shown. A change of the file alone
// leaves before the redraw.
void SpectralGraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    int32_t last = -1;
    for (int32_t id : parameterIds)
    {
        if (id == kFileParameter)
        {
            if (file)
                file->refreshFromParameter();
            continue;
        }
        if (id < 0)
            continue;
        if (const Parameter* parameter = module.getParameter(id))
            graph->setPoint(id, float(parameter->toNormalized()));
        last = id;
    }
    if (last < 0)
        return;
    if (auto* window = dynamic_cast<wxFrame*>(frame); window && window->GetStatusBar())
    {
        const std::string status =
            numberToText(double(curves.getBinFrequency(last)), NumberFormat::Fixed, 6) +
            "Hz: " + numberToText(double(curves.getValue(last)), NumberFormat::Fixed, 6);
        // The text is cut to its first 31 bytes to keep the field short.
        window->SetStatusText(wxString::FromUTF8(status.substr(0, 31)), 0);
    }
    graph->Refresh();
}

// Every channel gets a colour menu; "Freeze" is offered for a single channel only. Without a tool
// bar there are neither, and the canvas keeps its starting pens.
SpectralDisplayGraphGUI::SpectralDisplayGraphGUI(Trunel& module, SpectralCurves& curves, wxWindow* window)
    : SpectralToolPanel(module, curves, window, true)
{
    const int channels = std::max(curves.getGraphCount(), 1);
    if (ZToolBar* toolbar = toolBar())
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* menu = new wxMenu;
            for (int k = 0; k < 4; ++k)
            {
                const int id = kColourIds + 16 * c + k;
                menu->AppendCheckItem(id, kColourNames[k], wxString());
                // The cast lets handlers of this class share the base's list. Calling through it
                // is valid because the object bound is this panel, which has the method.
                bindOnBar(id, static_cast<void (SpectralToolPanel::*)(wxCommandEvent&)>(
                                  &SpectralDisplayGraphGUI::onColourMenu));
            }
            // Ticks the pen the canvas starts with: channel 2 starts grey.
            if (c < 4)
                menu->Check(kColourIds + 16 * c + c, true);
            menus.push_back(menu);
            colours.push_back(toolbar->addButton(new ZPullUpButton(
                toolbar, kColourIds + 16 * c, wxString::Format(text("Chan %d colour"), c), menu)));
        }
        if (channels == 1)
        {
            const int id = nextId();
            freeze = toolbar->addButton(new ZButton(toolbar, id, text("Freeze"), true));
            bindOnBar(id, static_cast<void (SpectralToolPanel::*)(wxCommandEvent&)>(
                              &SpectralDisplayGraphGUI::onFreeze));
        }
    }
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    display = new DisplayGraphCanvas(this, module, curves, *this);
    display->setStatusFrame(dynamic_cast<wxFrame*>(window));
    sizer->Add(display, 1, wxEXPAND | wxLEFT, 5);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
}

void SpectralDisplayGraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    bool set = false;
    for (int32_t id : parameterIds)
    {
        const Parameter* parameter = id >= 0 ? module.getParameter(id) : nullptr;
        if (!parameter)
            continue;
        // Parameter rows are 8192 ids apart, canvas rows only bins apart. With 512 bins, id 8200
        // is row 1, bin 8, and becomes index 512 + 8 = 520.
        display->setPoint(id / kBinParameters * bins + id % kBinParameters, float(parameter->toNormalized()));
        set = true;
    }
    if (set)
        display->Refresh();
}

// A hidden, disabled or frozen panel gathers no time either, so it does not refresh at once for
// the time it missed.
void SpectralDisplayGraphGUI::idle(double elapsedMs)
{
    if (!IsShownOnScreen() || !IsEnabled() || frozen)
        return;
    refresh(elapsedMs);
}

// Copies all curves to the canvas, then either completes a pending freeze or clears the module's
// display for the next interval. The copy has to come first, or the cleared values would be drawn.
void SpectralDisplayGraphGUI::refresh(double elapsedMs)
{
    accumulated += elapsedMs;
    if (accumulated <= kRefreshMs)
        return;
    accumulated = 0.0;
    const int count = display->curveCount();
    for (int index = 0; index < count * bins; ++index)
        display->setPoint(index, curves.getValue(index));
    display->Refresh();
    if (pending)
    {
        // Reached from idle, where frozen is false: the hold goes on, frozen becomes true and the
        // curve can be dragged out.
        curves.setHold(!frozen);
        pending = false;
        frozen = !frozen;
        display->setDragOut(frozen);
    }
    else
        curves.clearDisplay();
}

// On a running display that was just cleared there is nothing to hold yet, so the press is only
// noted; the next refresh copies the new values and then freezes.
void SpectralDisplayGraphGUI::onFreeze(wxCommandEvent&)
{
    if (curves.isCleared())
    {
        pending = true;
        return;
    }
    // A press still pending would freeze again at the next refresh.
    pending = false;
    curves.setHold(!frozen);
    // One more than the interval passes the threshold whatever has gathered so far, so the canvas
    // is brought up to date before polling stops.
    if (!frozen)
        refresh(kRefreshMs + 1.0);
    frozen = !frozen;
    display->setDragOut(frozen);
}

void SpectralDisplayGraphGUI::onColourMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Channel 2, colour 3 has id 256 + 32 + 3 = 291: 291 >> 4 is 18, whose low four bits are 2,
    // and the low four bits of 291 are 3.
    const int channel = (id >> 4) & 15;
    const int colour = id & 15;
    if (channel >= int(menus.size()))
        return;
    wxMenu* menu = menus[size_t(channel)];
    if (colour >= int(menu->GetMenuItemCount()))
        return;
    wxMenuItem* chosen = menu->FindItemByPosition(size_t(colour));
    if (!chosen || chosen->IsChecked())
        return;
    // The items are plain check items, which do not exclude each other, so the old tick is taken
    // away here to leave one per menu.
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->IsChecked())
            item->Check(false);
    chosen->Check(true);
    display->setPen(channel, colourPen(colour));
}

SpectralEditorGraphGUI::SpectralEditorGraphGUI(Trunel& module, SpectralCurves& curves, wxWindow* window)
    : SpectralToolPanel(module, curves, window, true)
{
    addTools();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    editor = new EditorGraphCanvas(this, module, curves, *this);
    editor->setStatusFrame(dynamic_cast<wxFrame*>(window));
    sizer->Add(editor, 1, wxEXPAND | wxLEFT, 5);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
}

// The bin is below the bin count, so it lands in the gains row and the result at that bin follows.
// The redraw comes from applyTool, once after the last bin.
void SpectralEditorGraphGUI::toolChanged(int bin, float value)
{
    editor->setPoint(bin, value);
}

// Takes the gains only: ids of later rows are skipped, as the input is polled in idle.
void SpectralEditorGraphGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    bool set = false;
    for (int32_t id : parameterIds)
    {
        const Parameter* parameter = id >= 0 && id < kBinParameters ? module.getParameter(id) : nullptr;
        if (!parameter)
            continue;
        editor->setPoint(id, float(parameter->toNormalized()));
        set = true;
    }
    if (set)
        editor->Refresh();
}

void SpectralEditorGraphGUI::idle(double elapsedMs)
{
    if (!IsShownOnScreen())
        return;
    accumulated += elapsedMs;
    if (accumulated <= kRefreshMs)
        return;
    accumulated = 0.0;
    // Reads the module's second row, indexes 512 to 1023 with 512 bins, into the input curve;
    // setPoint recomputes the result each time. The display is cleared only after this copy.
    for (int bin = 0; bin < bins; ++bin)
        editor->setPoint(bins + bin, curves.getValue(bins + bin));
    editor->Refresh();
    curves.clearDisplay();
}

} // namespace zentor
