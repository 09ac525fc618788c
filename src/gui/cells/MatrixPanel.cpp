/*
 * Draws and edits a square switch matrix whose parameter ids run input by input, id = input * size
 * + output. The canvas paints from its own copy of the values: a click flips the copy, then the
 * parameter, then tells the panel, while changes from elsewhere arrive through the panel's
 * refreshParameters, which writes the copy and repaints once. Port names travel separately, from
 * the ports object into the two label lists, after a rename or on a command. Mouse capture ties a
 * press to its release, and a release without capture changes nothing.
 */
#include "gui/cells/MatrixPanel.h"

#include "gui/cells/CellPanelIds.h"
#include "gui/cells/CellRules.h"
#include "gui/cells/MatrixTip.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{
constexpr int kCell = 20;
constexpr char kCommandPrefix[] = "MATRIXGUI_";
constexpr char kNamesRefresh[] = "IONames_Refresh";
} // namespace

// --- MatrixCanvas2 ---

MatrixCanvas2::MatrixCanvas2(MatrixGUI2& panel, Trunel& module, CrosspointPorts& ports)
    : wxScrolledWindow(&panel, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxHSCROLL | wxVSCROLL),
      panel(panel), module(module), ports(ports), size(ports.getSize()),
      cells(size_t(ports.getSize()) * size_t(ports.getSize()), 0), tip(makePopupTip(this))
{
    applySkinBackground(this);
    inputLabels.resize(size_t(size));
    outputLabels.resize(size_t(size));
    for (int i = 0; i < size; ++i)
    {
        inputLabels[size_t(i)] = labelFor(i, true);
        outputLabels[size_t(i)] = labelFor(i, false);
    }
    EnableScrolling(true, true);
    // One extra cell makes room for the label row and column. Scrolling goes in steps of 10
    // pixels: 16 ports need 20 * 16 + 20 = 340 pixels, so 34 units each way.
    const int units = (kCell * size + kCell) / 10;
    SetScrollbars(10, 10, units, units, 0, 0);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
        {
            // A crosspoint without a parameter stays 0 and is drawn as off.
            int value = 0;
            if (const Parameter* crosspoint = module.getParameter(i * size + j))
                crosspoint->getValue(value);
            cells[size_t(i) * size_t(size) + size_t(j)] = value;
        }
    Bind(wxEVT_PAINT, &MatrixCanvas2::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &MatrixCanvas2::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &MatrixCanvas2::onLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &MatrixCanvas2::onDoubleClick, this);
    Bind(wxEVT_ENTER_WINDOW, &MatrixCanvas2::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &MatrixCanvas2::onLeave, this);
    Bind(wxEVT_MOTION, &MatrixCanvas2::onMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MatrixCanvas2::onCaptureLost, this);
}

MatrixCanvas2::~MatrixCanvas2()
{
    // wxWidgets does not allow a window to be destroyed while it still holds the mouse.
    if (HasCapture())
        ReleaseMouse();
}

void MatrixCanvas2::setTip(std::unique_ptr<MatrixTip> replacement)
{
    tip = std::move(replacement);
    // Forgetting the text and the shown state makes the next pointer motion show the new tip and
    // send it a text, even over the cell the old tip already named.
    tipText.clear();
    tipShown = false;
}

wxString MatrixCanvas2::labelFor(int index, bool isInput) const
{
    std::string name;
    // A port without a name passes null, which leaves the choice of label to matrixPortLabel.
    const bool named = ports.getIOName(index, isInput, name);
    return wxString::FromUTF8(matrixPortLabel(index, size, named ? &name : nullptr));
}

void MatrixCanvas2::refreshIONames()
{
    inputLabels.clear();
    outputLabels.clear();
    for (int i = 0; i < size; ++i)
    {
        inputLabels.push_back(labelFor(i, true));
        outputLabels.push_back(labelFor(i, false));
    }
    Refresh();
}

// Neither checks the range nor repaints; the caller passes indices below size and calls Refresh
// when its changes are complete.
void MatrixCanvas2::setCell(int input, int output, int value)
{
    cells[size_t(input) * size_t(size) + size_t(output)] = value;
}

wxPoint MatrixCanvas2::unscrolled(const wxPoint& point) const
{
    return CalcUnscrolledPosition(point);
}

bool MatrixCanvas2::getCellTip(const wxPoint& point, wxString& text) const
{
    const wxPoint at = unscrolled(point);
    // Square 0 in each direction holds the labels, hence the minus 1: the unscrolled point (50,
    // 30) gives c = 1 and r = 0, the second input and the first output.
    const int c = at.x / kCell - 1;
    const int r = at.y / kCell - 1;
    if (at.x < 0 || at.y < 0 || c < 0 || c >= size || r < 0 || r >= size)
        return false;
    text = inputLabels[size_t(c)] + " / " + outputLabels[size_t(r)];
    return true;
}

void MatrixCanvas2::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Shifts the origin by the scroll position, so that everything below can draw in whole-grid
    // coordinates.
    DoPrepareDC(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int extent = kCell * size + kCell;
    for (int i = 1; i <= size; ++i)
    {
        // Line i opens the square of port i - 1, because the labels fill the first 20 pixels. The
        // same offset serves as y for the outputs and as x for the inputs.
        const int y = kCell * i;
        dc.DrawLine(0, y, extent, y);
        dc.DrawText(outputLabels[size_t(i - 1)], 4, y);
        dc.DrawLine(y, 0, y, extent);
        dc.DrawText(inputLabels[size_t(i - 1)], y + 4, 4);
    }
    for (int c = 0; c < size; ++c)
        for (int r = 0; r < size; ++r)
            if (getCell(c, r) != 0)
                dc.DrawText("X", kCell * (c + 1) + 6, kCell * (r + 1) + 2);
}

void MatrixCanvas2::onLeftDown(wxMouseEvent& event)
{
    const wxPoint at = unscrolled(event.GetPosition());
    // Every cell and label square by its own number.
    const int target = (at.y / kCell) * (size + 1) + at.x / kCell;
    const long time = event.GetTimestamp();
    if (isSecondPressOfDoubleClick(time, target, lastPressTime, lastPressCell,
                                   wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC)))
    {
        // The second press takes no capture, so its release falls through onLeftUp and the cell is
        // not toggled back.
        lastPressTime = -1;
        return;
    }
    lastPressTime = time;
    lastPressCell = target;
    if (!HasCapture())
        CaptureMouse();
}

void MatrixCanvas2::onLeftUp(wxMouseEvent& event)
{
    // No capture means that the press was the second of a double-click, began elsewhere or lost
    // the mouse on the way.
    if (!HasCapture())
        return;
    const wxPoint at = unscrolled(event.GetPosition());
    // The place of the release decides which crosspoint toggles; the square that was pressed is
    // not compared.
    const int c = at.x / kCell - 1;
    const int r = at.y / kCell - 1;
    if (at.x >= 0 && at.y >= 0 && c >= 0 && c < size && r >= 0 && r < size)
    {
        if (Parameter* crosspoint = module.getParameter(c * size + r))
        {
            // Any non-zero value counts as on and goes to 0; 0 goes to 1.
            const int value = getCell(c, r) != 0 ? 0 : 1;
            setCell(c, r, value);
            module.setParameterInt(crosspoint, value);
            panel.reportParameterChange(&module, crosspoint);
        }
        Refresh();
    }
    // Reached for releases outside the grid too, so that the capture ends with the button.
    ReleaseMouse();
}

void MatrixCanvas2::onDoubleClick(wxMouseEvent& event)
{
    const wxPoint at = unscrolled(event.GetPosition());
    const int column = at.x / kCell;
    const int row = at.y / kCell;
    // Negative points must go before the squares are used: -5 / 20 is 0 in C++, which would pass
    // for the label row or column. A square with neither index 0 is a crosspoint, which has no
    // name.
    if (at.x < 0 || at.y < 0 || (row != 0 && column != 0))
        return;
    const bool isInput = row == 0;
    const int index = isInput ? column - 1 : row - 1;
    // The corner square counts as an input with index -1 and ends here.
    if (index < 0 || index >= size)
        return;
    std::vector<wxString>& labels = isInput ? inputLabels : outputLabels;
    // The dialog starts from the label on screen unless getIOName supplies the port's name.
    std::string current = labels[size_t(index)].utf8_string();
    ports.getIOName(index, isInput, current);
    std::string entered;
    if (!parameterDialogRunner().renameText(this, current, entered))
        return;
    ports.setIOName(index, isInput, entered);
    // The ports object receives the whole name, the label only its start: "Kick" shows as "Ki".
    labels[size_t(index)] = wxString::FromUTF8(firstCharacters(entered, 2));
    Refresh();
}

void MatrixCanvas2::onEnter(wxMouseEvent& event)
{
    showTip();
    event.Skip();
}

void MatrixCanvas2::showTip()
{
    if (tip && !tipShown)
        tip->show();
    // Motion events call this continually; the flag lets only the first one after a leave or a
    // replaced tip reach show().
    tipShown = true;
}

void MatrixCanvas2::onLeave(wxMouseEvent& event)
{
    if (tip)
        tip->hide();
    tipShown = false;
    event.Skip();
}

void MatrixCanvas2::onMotion(wxMouseEvent& event)
{
    // GTK does not report entering a window that appeared under the pointer.
    showTip();
    wxString text;
    // Comparing with the last text limits updates to a change of text, so the tip moves from cell
    // to cell and not with each pixel. Over a label or outside the grid it keeps what it had.
    if (tip && getCellTip(event.GetPosition(), text) && text != tipText)
    {
        tipText = text;
        tip->setText(text);
        const wxPoint screen = ClientToScreen(event.GetPosition());
        tip->moveTo(wxPoint(screen.x + 10, screen.y - 20));
    }
    event.Skip();
}

// wxWidgets requires a window that captures the mouse to handle this event. Nothing needs undoing:
// no cell changes before the release, and without capture onLeftUp ignores that.
void MatrixCanvas2::onCaptureLost(wxMouseCaptureLostEvent&) {}

// --- MatrixGUI2 ---

MatrixGUI2::MatrixGUI2(Trunel& module, CrosspointPorts& ports, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(220, 220), wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module)
{
    applySkinBackground(this);
    canvas = new MatrixCanvas2(*this, module, ports);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND | wxALL, 5);
    size = ports.getSize();
    crosspoints = size * size;
    // The MIDI matrices' switch after the crosspoints is none of the panel's.
    const Parameter* fades = ports.fadeSwitchId() == crosspoints ? module.getParameter(crosspoints) : nullptr;
    if (fades)
    {
        CellPanelIds ids(window);
        fadeBoxId = ids.next();
        fadeBox = new CheckBox(this, fadeBoxId, wxString::FromUTF8(fades->getName()));
        bool on = false;
        fades->getValue(on);
        // Set before the handler is bound, so filling in the box cannot write back to the
        // parameter.
        fadeBox->SetValue(on);
        fadeBox->setControlListener(this);
        fadeBox->Bind(wxEVT_CHECKBOX, &MatrixGUI2::onCheckBox, this);
        sizer->Add(fadeBox, 0, wxALIGN_CENTER | wxLEFT, 5);
    }
    SetSizer(sizer);
}

void MatrixGUI2::onCheckBox(wxCommandEvent& event)
{
    if (event.GetId() != fadeBoxId)
    {
        event.Skip();
        return;
    }
    if (Parameter* fades = module.getParameter(crosspoints))
    {
        fades->setValue(fadeBox->GetValue());
        reportParameterChange(&module, fades);
    }
}

// Ids below size * size are crosspoints, the next one is the fade switch, and others are ignored.
// With no ports the first test fails for every id, so the division by size is not reached.
void MatrixGUI2::refreshParameters(const std::set<int32_t>& parameterIds)
{
    bool changed = false;
    for (int32_t id : parameterIds)
    {
        if (id >= 0 && id < crosspoints)
        {
            int value = 0;
            if (const Parameter* crosspoint = module.getParameter(id))
                crosspoint->getValue(value);
            // Reverses id = input * size + output: with 16 ports, id 37 is input 2, output 5.
            canvas->setCell(id / size, id % size, value);
            changed = true;
        }
        else if (id == crosspoints && fadeBox)
        {
            bool on = false;
            if (const Parameter* fades = module.getParameter(id))
                fades->getValue(on);
            fadeBox->SetValue(on);
        }
    }
    if (changed)
        canvas->Refresh();
}

bool MatrixGUI2::handleCommand(const std::string& command, const std::string& argument)
{
    const std::string prefix = kCommandPrefix;
    // The prefix test must come first: substr throws when the command is shorter than the prefix.
    if (command.compare(0, prefix.size(), prefix) == 0 && command.substr(prefix.size()) == kNamesRefresh)
    {
        canvas->refreshIONames();
        return true;
    }
    return ContainedGUI::handleCommand(command, argument);
}

Parameter* MatrixGUI2::getControlParameter(int controlId)
{
    // Without a fade box the id is still -1, the value of wxID_ANY, so the box itself is tested as
    // well.
    return fadeBox && controlId == fadeBoxId ? module.getParameter(crosspoints) : nullptr;
}

} // namespace zentor
