/*
 * Builds a module's editor grid from a precomputed plan and then carries values both ways between
 * controls and parameters. Building makes the controls and fills lookup maps keyed by window id,
 * parameter id and window pointer. A user action arrives as a wx event, is traced from its source
 * window to the parameter, and is written there. Changes from elsewhere come in as parameter ids
 * and are written into the bound controls with setters that raise no wx event, so a refresh
 * doesn't loop back as user input. The idle call shows hidden blocks of rows near the view and
 * advances the indicator lights. The maps borrow their pointers: the controls are owned by their
 * wx parents.
 */
#include "gui/panels/GenericPanel.h"

#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/FileSelectorPanel.h"
#include "gui/framework/GUIContainer.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZKnob.h"
#include "gui/widgets/ZToggleButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/shell/ShellOpen.h"

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstdlib>

namespace zentor
{

namespace
{

// The first id a panel gets from its editor window.
constexpr int kFirstPanelId = 221;
// Grid rows in one block window.
constexpr int kGridRowsPerBlock = 16;
// Blocks beyond these stay hidden, their room kept, until the view reaches
// them: every realized control costs the toolkit time at close that grows
// with the others, so an editor of thousands of rows would take minutes to
// close; the blocks a user never scrolls to are never realized.
constexpr size_t kBlocksShownAtFirst = 64;

// Input that isn't valid UTF-8 comes out as an empty string, as wxString::FromUTF8 does on a
// failed conversion.
wxString text(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString translated(const char* literal)
{
    return text(translate(literal));
}

// The result starts empty, so a getValue that writes nothing yields an empty string; the bool and
// int readers below start from false and 0 in the same way.
std::string valueText(const Parameter& parameter)
{
    std::string out;
    parameter.getValue(out);
    return out;
}

bool boolValue(const Parameter& parameter)
{
    bool out = false;
    parameter.getValue(out);
    return out;
}

int intValue(const Parameter& parameter)
{
    int out = 0;
    parameter.getValue(out);
    return out;
}

wxArrayString choicesOf(const Parameter& parameter)
{
    wxArrayString items;
    for (const std::string& choice : parameter.getChoices())
        items.Add(text(choice));
    return items;
}

// The attribute has to be present and equal "WaveView" exactly, case included; the comparison runs
// only once the attribute has been read.
bool isWaveViewCommand(const Parameter& parameter)
{
    std::string command;
    return parameter.getAttribute("commandType", command) && command == "WaveView";
}

// The plan picks the control. Only CachedChoice gets a cache name, derived from the parameter and
// the module's type id. PlainChoice leaves the switch for the last return, which also catches a
// value outside the enumerators, so the function returns a control on each path.
Choice* makeChoice(wxWindow* parent, int id, const Parameter& parameter, const std::string& typeId)
{
    switch (generic::choiceControlFor(parameter))
    {
    case generic::ChoiceControl::TextChoice:
        return new Choice(parent, id, wxDefaultPosition, wxSize(150, -1), choicesOf(parameter));
    case generic::ChoiceControl::CachedChoice:
        return new CachedChoice(generic::cacheNameFor(parameter, typeId), parent, id, wxDefaultPosition,
                                wxDefaultSize, choicesOf(parameter));
    case generic::ChoiceControl::PlainChoice:
        break;
    }
    return new Choice(parent, id, wxDefaultPosition, wxDefaultSize, choicesOf(parameter));
}

// A copy of the items as shown, which refreshOne hands to reconcileChoices to compare with the
// parameter's present choices.
std::vector<std::string> itemsOf(const wxChoice& choice)
{
    std::vector<std::string> items;
    const unsigned count = choice.GetCount();
    items.reserve(count);
    for (unsigned index = 0; index < count; ++index)
        items.push_back(choice.GetString(index).utf8_string());
    return items;
}

// The steps depend on their order: replaceAt and select index the list as it stands after the
// removals and appends. A removal index is likewise read against what earlier deletions left: {3,
// 1} takes out original items 3 and 1, but {1, 3} takes out 1 and 4. Indexes outside the list are
// passed over.
void applyChanges(wxChoice& choice, const generic::ChoiceChanges& changes)
{
    for (int index : changes.removeAt)
        if (index >= 0 && unsigned(index) < choice.GetCount())
            choice.Delete(unsigned(index));
    for (const std::string& item : changes.append)
        choice.Append(text(item));
    if (changes.replaceAt >= 0 && unsigned(changes.replaceAt) < choice.GetCount())
        choice.SetString(unsigned(changes.replaceAt), text(changes.replaceText));
    // A select value outside the list, such as -1, clears the selection instead of leaving the old
    // one.
    if (changes.select >= 0 && unsigned(changes.select) < choice.GetCount())
        choice.SetSelection(changes.select);
    else
        choice.SetSelection(wxNOT_FOUND);
}

// Shared by build and refreshOne, so that a multiline box looks the same after its text is
// replaced. The null colour leaves the background unset.
wxTextAttr defaultTextStyle()
{
    return wxTextAttr(*wxBLACK, wxNullColour,
                      wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
}

// Gives every block the widest of each column, as one grid would: a last
// row of empty cells that wide (its row gap is the gap to the next block).
void alignBlocks(const std::vector<wxFlexGridSizer*>& grids, int columns)
{
    // First pass: find the widest width of each column over all blocks. The count must be
    // positive, as it is also the divisor below.
    std::vector<int> widths(size_t(columns), 0);
    for (wxFlexGridSizer* grid : grids)
    {
        // The widths read next are worked out by CalcMin; before it the grid has none to give for
        // its new items.
        grid->CalcMin();
        const wxArrayInt& found = grid->GetColWidths();
        for (size_t column = 0; column < widths.size() && column < found.size(); ++column)
            widths[column] = std::max(widths[column], found[column]);
    }
    for (wxFlexGridSizer* grid : grids)
    {
        // A flex grid fills its cells strictly in order, so an unfinished row must be completed
        // before the row of width spacers. With 4 columns and 10 items, 10 % 4 is 2 and two empty
        // cells follow; without them the first width would land in the third column.
        const int filled = grid->GetItemCount() % columns;
        if (filled != 0)
            for (int column = filled; column < columns; ++column)
                grid->Add(0, 0);
        for (int width : widths)
            grid->Add(width, 0);
        // The spacers may have widened the grid, so a best size cached by the block's window is
        // dropped and the outer sizer measures it again.
        grid->GetContainingWindow()->InvalidateBestSize();
    }
}

void setSliderQuietly(wxSlider& slider, int position)
{
    // SetValue sends no event; the scale is drawn again at once, not when
    // the pointer next passes.
    if (slider.GetValue() != position)
    {
        slider.SetValue(position);
        slider.Refresh();
    }
}

} // namespace

// editorWindow is null when the window is no wxFrame. Status texts are then skipped, and build
// numbers its controls from kFirstPanelId instead of asking a container.
GUIGeneric::GUIGeneric(Trunel& module, wxWindow* window, int lastControlId)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), editorWindow(wxDynamicCast(window, wxFrame)), waveViews(window)
{
    applySkinBackground(this);
    build(lastControlId);
}

// The wxPanel base destroys the child controls after this body has run, so these containers let go
// of their borrowed pointers while the controls still exist.
GUIGeneric::~GUIGeneric()
{
    controlsById.clear();
    controlsByParameter.clear();
    controlsByWindow.clear();
    valueBoxBySlider.clear();
    sliderByValueBox.clear();
    indicators.clear();
}

// Works in a fixed order: plan the rows, reserve ids, make the controls block by block, align the
// columns, measure, and bind the handlers last. Events raised while the controls are being made
// therefore don't reach onControlEvent through these bindings.
void GUIGeneric::build(int lastControlId)
{
    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    auto* outerGrid = new wxFlexGridSizer(1, 0, 0);

    ParameterList parameters;
    module.collectParameters(parameters);
    // A module without a NumColumns parameter is planned with one column.
    int numColumns = 1;
    if (Parameter* columnsParameter = module.getParameter(BuiltinParameter::NumColumns))
        numColumns = intValue(*columnsParameter);
    auto* container = dynamic_cast<GUIContainer*>(editorWindow);
    // The panel is the window's one user of control ids.
    const generic::PanelPlan plan =
        generic::planPanel(parameters, numColumns, 0, lastControlId - kFirstPanelId);
    columns = plan.gridColumns;
    // The plan counts ids from 0 and base shifts them to window ids: with base 221, plan id 3
    // becomes 224. The limit given to planPanel is an offset too, so a lastControlId of 1000 goes
    // in as 779.
    int base = kFirstPanelId;
    if (container)
        base = container->allocateControlIds(plan.idsUsed);

    // The grid's rows go into blocks of their own windows: the toolkit
    // places and removes a child in time that grows with its siblings, so a
    // window of thousands of controls would take quadratic time to build,
    // lay out and close. The blocks share their column widths.
    auto* blocks = new wxBoxSizer(wxVERTICAL);
    scrolledWindow = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL);
    applySkinBackground(scrolledWindow);
    outerGrid->Add(blocks, 1, wxEXPAND | wxALL, 5);
    scrolledWindow->EnableScrolling(true, true);
    std::vector<wxFlexGridSizer*> blockGrids;
    wxFlexGridSizer* grid = nullptr;
    wxWindow* parent = nullptr;
    // Counted in planned rows, of which parameterColumns share one grid row: with 2 parameter
    // columns a block takes 32 planned rows to fill its 16 grid rows. A block thus starts at the
    // beginning of a grid row.
    const size_t rowsPerBlock = size_t(kGridRowsPerBlock) * size_t(plan.parameterColumns);
    size_t rowIndex = 0;

    // Serves lookups by id alone. Events are traced by window pointer instead, because the
    // controls past the id limit share one id and couldn't be told apart by it.
    for (const generic::PanelPlan::IdEntry& entry : plan.ids)
        controlsById[base + entry.controlId] = {entry.parameterId, entry.kind};

    for (const generic::PlannedRow& row : plan.rows)
    {
        // Row 0 satisfies this test, so grid and parent are set before the first control needs
        // them.
        if (rowIndex++ % rowsPerBlock == 0)
        {
            auto* block = makeSkinnedPanel(scrolledWindow);
            grid = new wxFlexGridSizer(plan.gridColumns, 5, 5);
            block->SetSizer(grid);
            // Blocks 0 to 63 are shown, which is 1024 grid rows; block 64 is the first hidden one.
            // A hidden block still gets its controls, map entries and measured widths, so
            // refreshes reach it before it is shown.
            if (rowBlocks.size() >= kBlocksShownAtFirst)
            {
                block->Hide();
                hiddenBlocks.push_back(block);
            }
            rowBlocks.push_back(block);
            // Reserving the room keeps the scroll range and the block positions fixed when a block
            // is shown later; revealBlocksInView relies on a hidden block having its final place.
            blocks->Add(block, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
            blockGrids.push_back(grid);
            parent = block;
        }
        Parameter& parameter = *row.parameter;
        // A negative plan id marks a control beyond the available ids.
        const int id = row.controlId >= 0 ? base + row.controlId : unnumberedControlId;
        const int32_t kind = row.kind;
        wxWindow* control = nullptr;
        // Kinds 14 and 15 put their caption into the same cell as the control, so they get no
        // label cell here.
        if (kind != 14 && kind != 15)
        {
            const wxString label =
                kind == 8 ? translated("Add File(s) to MediaPool") : text(parameter.getName());
            grid->Add(new StaticText(parent, wxID_ANY, label), 1, wxALIGN_RIGHT | wxLEFT, 5);
        }
        switch (kind)
        {
        case 1:
        case 19:
        {
            // The slider runs from 0 to 255, the scale onControlEvent divides by to get a
            // fraction. Kind 19 is the same slider without a value box.
            auto* slider = new Slider(parent, id, generic::sliderPosition(parameter, false), 0, 255,
                                      wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
            slider->setControlListener(this);
            grid->Add(slider, 1, wxEXPAND, 5);
            control = slider;
            if (kind == 1)
            {
                const int boxId = row.valueBoxId >= 0 ? base + row.valueBoxId : unnumberedControlId;
                auto* box = new TextBox(parent, boxId, text(generic::valueBoxText(parameter)),
                                        wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
                // The general Enable at the end of the loop reaches the slider but not its box, so
                // the box is set here.
                box->Enable(parameter.isEnabled());
                grid->Add(box, 1, wxEXPAND, 5);
                // Both directions are needed: a moved slider updates its box, and an entry in the
                // box moves its slider. The box isn't entered in controlsByWindow, so its events
                // are recognised through sliderByValueBox.
                valueBoxBySlider[slider] = box;
                sliderByValueBox[box] = slider;
            }
            break;
        }
        case 2:
        {
            auto* check = new CheckBox(parent, id, wxEmptyString);
            check->SetValue(boolValue(parameter));
            check->setControlListener(this);
            grid->Add(check, 1, wxALIGN_CENTER, 5);
            control = check;
            break;
        }
        case 3:
        {
            Choice* choice =
                isMediaPoolParameter(parameter)
                    ? static_cast<Choice*>(createMediaPoolControl(parent, id, module, parameter, *this, this))
                    : makeChoice(parent, id, parameter, module.getTypeId());
            // An index outside the list leaves the new control without a selection set here, for
            // example when the parameter has no choices yet.
            const int selection = generic::initialChoiceSelection(parameter);
            if (selection >= 0 && unsigned(selection) < choice->GetCount())
                choice->SetSelection(selection);
            choice->setControlListener(this);
            grid->Add(choice, 1, wxEXPAND, 5);
            control = choice;
            break;
        }
        case 4:
        {
            // The presence of the attribute is what counts; its value isn't read.
            // wxTE_PROCESS_ENTER below is needed for the enter event that commits an entry.
            const wxSize size = parameter.hasAttribute("useLargeTextBox") ? wxSize(200, -1) : wxDefaultSize;
            auto* box = new TextBox(parent, id, text(valueText(parameter)), wxDefaultPosition, size,
                                    wxTE_PROCESS_ENTER);
            grid->Add(box, 1, wxEXPAND, 5);
            control = box;
            break;
        }
        case 5:
        {
            // The rich style lets SetStyle format the text, and wxTE_AUTO_URL makes links raise
            // the event that onTextUrl handles.
            auto* box = new TextBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(300, 190),
                                    wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL);
            const wxTextAttr style = defaultTextStyle();
            box->SetDefaultStyle(style);
            const std::string value = valueText(parameter);
            if (!value.empty())
            {
                // ChangeValue raises no text event, unlike SetValue. The style is then laid over
                // the whole text.
                box->ChangeValue(text(value));
                box->SetStyle(0, box->GetLastPosition(), style);
            }
            if (!parameter.isEnabled())
                box->SetEditable(false);
            grid->Add(box, 1, wxEXPAND, 5);
            control = box;
            break;
        }
        case 6:
        case 12:
        case 17:
        {
            // These three kinds look alike and differ in their events: 6 and 12 write 1 on a menu
            // event, while 17 writes 1 or 0 according to the event's integer.
            auto* button = new ZButton(parent, id, translated("Send command"), false);
            if (kind == 17)
                button->setFiresOnPress(true);
            grid->Add(button, 1, 0, 5);
            control = button;
            break;
        }
        case 7:
        {
            // The selector is given the parameter itself. onControlEvent has no case for kind 7,
            // so this file only pushes file names to the selector in refreshOne.
            auto* selector = new FileSelectorPanel(parent, id, &parameter, true);
            grid->Add(selector, 1, wxEXPAND, 0);
            control = selector;
            break;
        }
        case 8:
        {
            auto* button = new ZButton(parent, id, translated("Select file(s)"), false);
            grid->Add(button, 1, 0, 5);
            control = button;
            break;
        }
        case 9:
        {
            // When the labels are marked translated, the fixed Activate and Deactivate texts are
            // used and labels.up and labels.down are ignored.
            const generic::ToggleLabels labels = generic::toggleLabelsFor(parameter);
            auto* button =
                labels.translated
                    ? new ZToggleButton(parent, id, translated("Activate"), translated("Deactivate"))
                    : new ZToggleButton(parent, id, text(labels.up), text(labels.down));
            button->setDown(boolValue(parameter));
            grid->Add(button, 1, 0, 5);
            control = button;
            break;
        }
        case 10:
        case 13:
        case 18:
        {
            const std::string value = valueText(parameter);
            auto* label = new StaticText(parent, id, text(value));
            // Kind 13 shows its value at 40 points and kind 18 at 20; kind 10 keeps the default
            // font.
            if (kind != 10)
            {
                wxFont font = label->GetFont();
                font.SetPointSize(kind == 13 ? 40 : 20);
                label->SetFont(font);
            }
            else if (generic::labelNeedsMinimumSize(value))
            {
                // Gives such a value a cell with some room: at a 9 point font the least size is 36
                // by 9.
                const int points = label->GetFont().GetPointSize();
                label->SetMinSize(wxSize(4 * points, points));
            }
            grid->Add(label, 1, wxEXPAND, 5);
            control = label;
            break;
        }
        case 11:
        case 16:
        {
            // Kind 16 shows the parameter's state from the start. Kind 11 starts dark whatever the
            // value, as it blips on a refresh. Both join the indicators that idle advances.
            auto* led = new LED2(parent, id, *wxRED, wxSize(12, 12));
            led->setMode(kind == 16 && boolValue(parameter) ? LED2::Lit : LED2::Dark);
            indicators.push_back(led);
            grid->Add(led, 1, wxALIGN_RIGHT | wxLEFT, 5);
            control = led;
            break;
        }
        case 14:
        {
            // The caption right above its knob, the pair centred in a cell
            // a taller control of the row may stretch.
            auto* cell = new wxBoxSizer(wxVERTICAL);
            cell->AddStretchSpacer();
            cell->Add(new StaticText(parent, wxID_ANY, text(parameter.getName())), 0,
                      wxALIGN_CENTER_HORIZONTAL | wxLEFT, 5);
            auto* knob = new ZKnob(parent, id, 0, 255, generic::sliderPosition(parameter, false), false,
                                   wxDefaultPosition, wxSize(30, 30));
            knob->setControlListener(this);
            cell->Add(knob, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT, 5);
            cell->AddStretchSpacer();
            grid->Add(cell, 1, wxEXPAND, 5);
            control = knob;
            break;
        }
        case 15:
        {
            // The slider's position is asked for reversed because a vertical wxSlider has its
            // minimum at the top. onControlEvent turns it back with 1 - value / 255.
            auto* cell = new wxFlexGridSizer(1, 5, 5);
            cell->Add(new StaticText(parent, wxID_ANY, text(parameter.getName())), 1, wxALIGN_CENTER | wxLEFT,
                      5);
            auto* slider = new Slider(parent, id, generic::sliderPosition(parameter, true), 0, 255,
                                      wxDefaultPosition, wxDefaultSize, wxSL_VERTICAL | wxSL_BOTH);
            slider->setControlListener(this);
            // Centring and expanding conflict in a grid cell: the slider expands.
            cell->Add(slider, 1, wxEXPAND | wxLEFT, 5);
            grid->Add(cell, 1, wxEXPAND, 5);
            control = slider;
            break;
        }
        default:
            break;
        }
        // The plan says how many cells to leave empty. As the grid fills in order, a wrong count
        // would shift the later controls of this block into other columns.
        for (int spacer = 0; spacer < row.spacers; ++spacer)
            grid->Add(1, 1, 0, 0, 0);
        // A kind without a case keeps its label but gets no map entry, so refreshes and commands
        // pass it over.
        if (!control)
            continue;
        control->Enable(parameter.isEnabled());
        // The two entries mirror each other: refreshes start from the parameter id, events from
        // the window.
        controlsByParameter[row.parameterId] = {id, kind, control};
        controlsByWindow[control] = {row.parameterId, kind};
    }

    // Has to wait until the last row is in, since the widest cell of a column may be in the final
    // block.
    alignBlocks(blockGrids, plan.gridColumns);
    blocks->Add(-1, 5);
    scrolledWindow->SetSizer(outerGrid);
    scrolledWindow->EnableScrolling(true, true);
    outerGrid->Fit(scrolledWindow);
    topSizer->Add(scrolledWindow, 1, wxEXPAND | wxTOP, 5);

    const wxSize minimum = outerGrid->GetMinSize();
    // Scrolls in steps of 10 pixels: rows 3000 pixels high give 300 steps.
    scrolledWindow->SetScrollbars(10, 10, minimum.GetWidth() / 10, minimum.GetHeight() / 10, 0, 0, true);
    // The rows scroll: the panel wants room for all of them but can be
    // given less.
    scrolledWindow->SetMinSize(minimum);
    SetSizer(topSizer);
    // Taken while the scrolled window still claims room for all rows; the smaller minimum is set
    // afterwards and measured again. Rows of 600 by 3000 give a wanted size of 600 by 3005, with
    // the 5 pixel top border, and then a least size of 80 by 45.
    wantedSize = topSizer->GetMinSize();
    scrolledWindow->SetMinSize(wxSize(std::min(minimum.GetWidth(), 80), std::min(minimum.GetHeight(), 40)));
    SetMinSize(topSizer->GetMinSize());
    InvalidateBestSize();
    SetSize(wantedSize);
    // Files dropped anywhere on the rows go to the media-pool lists.
    installMediaPoolDropTarget(scrolledWindow);

    // Command events travel from a control up through its parents, so binding them once on the
    // panel covers the controls in all blocks.
    Bind(wxEVT_SLIDER, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_CHECKBOX, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_CHOICE, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_TEXT_ENTER, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_TEXT, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_MENU, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_TEXTBOX_FOCUS_LOST, &GUIGeneric::onControlEvent, this);
    Bind(wxEVT_TEXT_URL, &GUIGeneric::onTextUrl, this);
}

wxSize GUIGeneric::DoGetBestSize() const
{
    return wantedSize;
}

// A miss returns a default Bound with id -1 and a null window.
GUIGeneric::Bound GUIGeneric::controlOf(int32_t parameterId) const
{
    const auto found = controlsByParameter.find(parameterId);
    return found == controlsByParameter.end() ? Bound{} : found->second;
}

// Works for an unknown parameter as well: its null window isn't a key of valueBoxBySlider, so the
// result is null.
TextBox* GUIGeneric::valueBoxOf(int32_t parameterId) const
{
    const Bound bound = controlOf(parameterId);
    const auto found = valueBoxBySlider.find(bound.window);
    return found == valueBoxBySlider.end() ? nullptr : found->second;
}

Parameter* GUIGeneric::getControlParameter(int controlId)
{
    const auto found = controlsById.find(controlId);
    return found == controlsById.end() ? nullptr : module.getParameter(found->second.parameterId);
}

// Knows the main control of a row only. A value box, or a child window inside a compound control,
// gives null.
Parameter* GUIGeneric::getParameterOfControl(const wxWindow& control)
{
    const auto found = controlsByWindow.find(&control);
    return found == controlsByWindow.end() ? nullptr : module.getParameter(found->second.parameterId);
}

// Does nothing without a parameter, a frame or a status bar. The text goes to the bar's first
// field.
void GUIGeneric::showStatus(Parameter* parameter)
{
    if (parameter && editorWindow && editorWindow->GetStatusBar())
        editorWindow->SetStatusText(text(generic::statusLine(module, *parameter)), 0);
}

// Finds the parameter by the event's source window, then acts by kind. The handler is bound to
// several event types at once, so each case first checks for the type it reacts to; a text box,
// for one, also reports single edits.
void GUIGeneric::onControlEvent(wxCommandEvent& event)
{
    const auto* source = dynamic_cast<const wxWindow*>(event.GetEventObject());
    const auto found = controlsByWindow.find(source);
    // Not a main control: either a value box, handled with its slider, or a foreign source, whose
    // event is skipped so that other handlers may have it. A source that isn't a window becomes
    // null and ends up here too.
    if (found == controlsByWindow.end())
    {
        const auto slider = sliderByValueBox.find(source);
        if (slider != sliderByValueBox.end())
            onValueBox(*slider->second, *valueBoxBySlider.at(slider->second), event);
        else
            event.Skip();
        return;
    }
    Parameter* parameter = module.getParameter(found->second.parameterId);
    const auto bound = controlsByParameter.find(found->second.parameterId);
    if (!parameter || bound == controlsByParameter.end())
        return;
    wxWindow* window = bound->second.window;
    const wxEventType type = event.GetEventType();
    switch (found->second.kind)
    {
    case 1:
    case 19:
    {
        if (type != wxEVT_SLIDER)
            return;
        auto* slider = static_cast<wxSlider*>(window);
        // Position 51 is passed on as 51 / 255 = 0.2. The box text is made afterwards from the
        // parameter, so it shows what the parameter now holds and not the raw position.
        setParameterFromControl(&module, parameter, slider->GetValue() / 255.0, editorWindow);
        const auto box = valueBoxBySlider.find(window);
        if (box != valueBoxBySlider.end())
            box->second->ChangeValue(text(generic::valueBoxText(*parameter)));
        return;
    }
    case 2:
        if (type != wxEVT_CHECKBOX)
            return;
        parameter->setValue(static_cast<wxCheckBox*>(window)->GetValue());
        reportParameterChange(&module, parameter);
        showStatus(parameter);
        return;
    case 3:
    {
        if (type != wxEVT_CHOICE)
            return;
        auto* choice = static_cast<wxChoice*>(window);
        const int index = choice->GetSelection();
        if (index == wxNOT_FOUND)
            return;
        generic::applyChoice(*parameter, index, choice->GetString(unsigned(index)).utf8_string());
        reportParameterChange(&module, parameter);
        showStatus(parameter);
        return;
    }
    case 4:
    {
        // Plain typing is ignored here; an entry counts when enter is pressed or the box loses the
        // focus.
        if (type != wxEVT_TEXT_ENTER && type != wxEVT_TEXTBOX_FOCUS_LOST)
            return;
        auto* box = static_cast<wxTextCtrl*>(window);
        const std::string typed = box->GetValue().utf8_string();
        const generic::BoxEntry entry = generic::readTextBoxEntry(*parameter, typed);
        switch (entry.action)
        {
        case generic::BoxEntry::SetText:
            parameter->setValue(typed);
            break;
        case generic::BoxEntry::SetDouble:
            parameter->setValue(entry.number);
            break;
        case generic::BoxEntry::SetInt:
            parameter->setValue(entry.integer);
            break;
        case generic::BoxEntry::Refuse:
            // A refused entry puts the parameter's value back in the box and returns before the
            // update is fired.
            box->ChangeValue(text(valueText(*parameter)));
            return;
        }
        module.fireParameterUpdate(parameter, true);
        return;
    }
    case 5:
    {
        if (type != wxEVT_TEXT_ENTER && type != wxEVT_TEXTBOX_FOCUS_LOST && type != wxEVT_TEXT)
            return;
        const std::string typed = static_cast<wxTextCtrl*>(window)->GetValue().utf8_string();
        // An edit raises wxEVT_TEXT, and losing the focus later brings the same text again. The
        // comparison keeps that second event from firing another update.
        if (typed != valueText(*parameter))
        {
            parameter->setValue(typed);
            module.fireParameterUpdate(parameter, true);
        }
        return;
    }
    case 6:
        if (type != wxEVT_MENU)
            return;
        parameter->setValue(1);
        reportParameterChange(&module, parameter);
        return;
    case 8:
        if (type != wxEVT_MENU)
            return;
        // Opens the file chooser for media of any kind; the parameter itself isn't written.
        chooseMediaFilesFor(MediaKind::Any, editorWindow);
        return;
    case 9:
        if (type != wxEVT_MENU)
            return;
        parameter->setValue(static_cast<ZButton*>(window)->isDown());
        reportParameterChange(&module, parameter);
        return;
    case 12:
        if (type != wxEVT_MENU)
            return;
        parameter->setValue(1);
        reportParameterChange(&module, parameter);
        // The command is written and reported before the wave view is looked for, so the view is
        // opened after the module has been told.
        if (isWaveViewCommand(*parameter))
            openWaveView(*parameter);
        return;
    case 14:
        if (type != wxEVT_SLIDER)
            return;
        setParameterFromControl(&module, parameter, static_cast<ZKnob*>(window)->getValue() / 255.0,
                                editorWindow);
        return;
    case 15:
        if (type != wxEVT_SLIDER)
            return;
        // Undoes the reversal of the vertical slider: position 51 gives 1 - 0.2 = 0.8, and the top
        // position 0 gives 1.
        setParameterFromControl(&module, parameter, 1.0 - static_cast<wxSlider*>(window)->GetValue() / 255.0,
                                editorWindow);
        return;
    case 17:
        if (type != wxEVT_MENU)
            return;
        parameter->setValue(event.GetInt() != 0 ? 1 : 0);
        reportParameterChange(&module, parameter);
        return;
    default:
        return;
    }
}

// Takes a typed number for a kind 1 slider. A valid one goes to the parameter at full precision;
// an unreadable one is replaced by the parameter's present text. The status line is shown in both
// cases.
void GUIGeneric::onValueBox(Slider& slider, TextBox& box, wxCommandEvent& event)
{
    if (event.GetEventType() != wxEVT_TEXT_ENTER && event.GetEventType() != wxEVT_TEXTBOX_FOCUS_LOST)
        return;
    Parameter* parameter = getParameterOfControl(slider);
    if (!parameter)
        return;
    const std::optional<double> value = generic::readValueBoxEntry(*parameter, box.GetValue().utf8_string());
    if (value)
    {
        parameter->setValue(*value);
        // Moved without an event: a slider event would write the value back from one of just 256
        // positions and lose the precision of the typed number.
        setSliderQuietly(slider, generic::sliderPosition(*parameter, false));
        reportParameterChange(&module, parameter);
    }
    else
    {
        box.ChangeValue(text(generic::valueBoxText(*parameter)));
    }
    showStatus(parameter);
}

void GUIGeneric::openWaveView(Parameter& parameter)
{
    // The wave view of the parameter's audio data; nothing without data.
    if (!parameter.getObjectAttribute("AudioDataProvider"))
        return;
    ++waveViewRequests;
    waveViews.openOrRaise(parameter);
}

void GUIGeneric::onTextUrl(wxTextUrlEvent& event)
{
    // Skipped first, so the text control still gets its normal handling. The event comes for mouse
    // movement over a link too, hence the test for a left press.
    event.Skip();
    if (event.GetMouseEvent().GetEventType() != wxEVT_LEFT_DOWN)
        return;
    auto* box = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
    if (!box)
        return;
    openLink(box->GetRange(event.GetURLStart(), event.GetURLEnd()).utf8_string());
}

void GUIGeneric::openLink(const std::string& link)
{
    // The text comes from the patch: only web and mail links, handed to the
    // desktop as one argument.
    if (generic::isOpenableLink(link))
        platform::xdgOpen(link);
}

// Ids without a control or a parameter are passed over. refreshOne records the last parameter
// whose shown value changed, and the status line is written once after the loop. The set is
// ordered, so if 4 and 9 changed, 9 is named.
void GUIGeneric::refreshParameters(const std::set<int32_t>& parameterIds)
{
    Parameter* status = nullptr;
    for (int32_t id : parameterIds)
    {
        const auto found = controlsByParameter.find(id);
        if (found == controlsByParameter.end())
            continue;
        Parameter* parameter = module.getParameter(id);
        if (!parameter)
            continue;
        refreshOne(id, parameter, found->second, status);
    }
    if (status)
        showStatus(status);
}

void GUIGeneric::refreshOne(int32_t, Parameter* parameter, const Bound& bound, Parameter*& status)
{
    ++refreshCount;
    wxWindow* window = bound.window;
    // Set only on a difference, and before the switch, so it applies to each kind.
    if (window->IsEnabled() != parameter->isEnabled())
        window->Enable(parameter->isEnabled());
    switch (bound.kind)
    {
    case 1:
    case 19:
    case 15:
    {
        auto* slider = static_cast<wxSlider*>(window);
        const bool reversed = bound.kind == 15;
        // An empty target leaves the slider alone. Kind 15 is compared on the reversed scale.
        const std::optional<int> target =
            generic::sliderRefreshTarget(*parameter, slider->GetValue(), reversed);
        if (target)
            setSliderQuietly(*slider, *target);
        const auto box = valueBoxBySlider.find(window);
        if (box != valueBoxBySlider.end())
        {
            // Rewritten even when the slider stays put, since a value can change by less than one
            // slider step.
            box->second->ChangeValue(text(generic::valueBoxText(*parameter)));
            if (box->second->IsEnabled() != parameter->isEnabled())
                box->second->Enable(parameter->isEnabled());
        }
        // The status line names a value that changed on the screen, not a
        // parameter that was only enabled or disabled.
        if (target)
            status = parameter;
        return;
    }
    case 2:
    {
        auto* box = static_cast<wxCheckBox*>(window);
        if (box->GetValue() != boolValue(*parameter))
        {
            box->SetValue(boolValue(*parameter));
            status = parameter;
        }
        return;
    }
    case 3:
    {
        auto* choice = static_cast<wxChoice*>(window);
        // The selected index before and after decides whether the status line is due. A change to
        // the items that leaves the index the same isn't announced.
        const int before = choice->GetSelection();
        applyChanges(*choice, generic::reconcileChoices(itemsOf(*choice), *parameter));
        if (choice->GetSelection() != before)
            status = parameter;
        return;
    }
    case 4:
        static_cast<wxTextCtrl*>(window)->ChangeValue(text(valueText(*parameter)));
        return;
    case 5:
    {
        auto* box = static_cast<wxTextCtrl*>(window);
        // Replacing the text loses the caret, so it is saved and put back, limited to the new end:
        // a caret at 40 goes to 25 in a text of 25 characters.
        const long caret = box->GetInsertionPoint();
        box->ChangeValue(text(valueText(*parameter)));
        box->SetStyle(0, box->GetLastPosition(), defaultTextStyle());
        box->SetInsertionPoint(std::min(caret, box->GetLastPosition()));
        return;
    }
    case 7:
        static_cast<FileSelectorPanel*>(window)->setFileName(valueText(*parameter));
        return;
    case 9:
    case 17:
        static_cast<ZButton*>(window)->setDown(boolValue(*parameter));
        return;
    case 10:
    case 13:
    case 18:
        static_cast<StaticText*>(window)->SetLabel(text(valueText(*parameter)));
        return;
    case 11:
        // A true value starts a blip; a false one leaves the light as it is.
        if (boolValue(*parameter))
            static_cast<LED2*>(window)->setMode(LED2::Blip);
        return;
    case 12:
        // A command set from elsewhere opens the view as well, not just a click on the button.
        if (boolValue(*parameter) && isWaveViewCommand(*parameter))
            openWaveView(*parameter);
        return;
    case 14:
    {
        auto* knob = static_cast<ZKnob*>(window);
        const int position = generic::sliderPosition(*parameter, false);
        if (knob->getValue() != position)
        {
            knob->setValue(position);
            status = parameter;
        }
        return;
    }
    case 16:
        static_cast<LED2*>(window)->setMode(boolValue(*parameter) ? LED2::Lit : LED2::Dark);
        return;
    default:
        return;
    }
}

void GUIGeneric::revealBlocksInView()
{
    // Once the last block is shown, later idle calls stop here at once.
    if (hiddenBlocks.empty() || !scrolledWindow)
        return;
    const wxSize client = scrolledWindow->GetClientSize();
    // A screen's height beyond the view each way, so a scroll finds them made.
    const wxRect near(0, -client.GetHeight(), client.GetWidth(), 3 * client.GetHeight());
    // Compacts the list in place: kept marks where the next still hidden block goes and doesn't
    // pass the block being read. Of A, B, C, D with B shown, A, C, D remain in order. Positions
    // are relative to the visible area, so they follow the scrolling; with a view 600 high, blocks
    // touching -600 to 1200 are shown.
    auto kept = hiddenBlocks.begin();
    for (wxWindow* block : hiddenBlocks)
    {
        if (wxRect(block->GetPosition(), block->GetSize()).Intersects(near))
            block->Show();
        else
            *kept++ = block;
    }
    hiddenBlocks.erase(kept, hiddenBlocks.end());
}

// Newly reached blocks are shown here and not in a scroll handler, so a block may appear one idle
// call after the scroll.
void GUIGeneric::idle(double elapsedMs)
{
    revealBlocksInView();
    for (LED2* indicator : indicators)
        indicator->advance(elapsedMs);
}

// The base class gets the command first. choice_reset refills the list of a kind 3 control from
// its parameter; false means the command wasn't handled, which includes an argument that names no
// such control.
bool GUIGeneric::handleCommand(const std::string& command, const std::string& argument)
{
    if (ContainedGUI::handleCommand(command, argument))
        return true;
    if (command != "choice_reset")
        return false;
    char* end = nullptr;
    const long id = std::strtol(argument.c_str(), &end, 10);
    // The whole argument has to be a number: "12x" stops at the x and is rejected. The empty text
    // needs its own test, as parsing it also ends at the terminator.
    if (argument.empty() || *end != '\0')
        return false;
    const auto found = controlsByParameter.find(int32_t(id));
    if (found == controlsByParameter.end() || found->second.kind != 3)
        return false;
    Parameter* parameter = module.getParameter(int32_t(id));
    if (!parameter)
        return false;
    auto* choice = static_cast<wxChoice*>(found->second.window);
    choice->Clear();
    for (const std::string& item : parameter->getChoices())
        choice->Append(text(item));
    // Clear dropped the selection, so it is set again from the parameter's value read as an index.
    // An index outside the new list leaves nothing selected, and the command still counts as
    // handled.
    const int index = intValue(*parameter);
    if (index >= 0 && unsigned(index) < choice->GetCount())
        choice->SetSelection(index);
    return true;
}

} // namespace zentor
