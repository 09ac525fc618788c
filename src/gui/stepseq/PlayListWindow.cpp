/*
 * Builds the play-list window and connects its grid and fields to the rules in the playlist
 * namespace, which read and write the module. The grid pulls cell texts through its table, so
 * changed values need only a repaint, but it keeps its own column count and must be told when the
 * list grows or shrinks. Field and button events meet in onControl, which applies the text and,
 * when it is refused, puts the module's value back. A timer polls the playing event. The panel is
 * told once when the window opens and at most once when it goes.
 */
#include "gui/stepseq/PlayListWindow.h"

#include "foundation/Translation.h"
#include "gui/stepseq/PlayListRules.h"
#include "gui/stepseq/StepSequencerPanel.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/editors/StepSequencerPort.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace zentor
{

namespace
{
// The rules speak UTF-8, so text must pass through here on its way to wxWidgets and through
// wxConvUTF8 on its way back, or translated words would be garbled.
wxString playListText(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString playListTr(const char* literal)
{
    return playListText(translate(literal));
}
} // namespace

// --- PlayListGrid ---

int PlayListGrid::GetNumberRows()
{
    return playlist::kRows;
}

int PlayListGrid::GetNumberCols()
{
    return int(module.playListSize());
}

// wxGrid lets long text run over into empty neighbours. No cell counts as empty here, as even a
// channel without a sequence shows a word.
bool PlayListGrid::IsEmptyCell(int, int)
{
    return false;
}

wxString PlayListGrid::GetTypeName(int row, int)
{
    return playListText(playlist::typeName(row));
}

wxString PlayListGrid::GetValue(int row, int col)
{
    return playListText(playlist::value(module, row, col));
}

// The result is dropped: after a refused edit the module is unchanged, and the cell's next paint
// reads the old value again.
void PlayListGrid::SetValue(int row, int col, const wxString& value)
{
    playlist::setValue(module, row, col, value.ToStdString(wxConvUTF8));
}

// The tempo row's type, double, is not accepted, so the grid falls back to text for it. The steps
// row goes through the long methods.
bool PlayListGrid::CanGetValueAs(int, int, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_STRING || typeName == wxGRID_VALUE_NUMBER;
}

// Must accept the number type: the grid's number editor then stores through SetValueAsLong,
// whereas SetValue stores nothing for the steps row.
bool PlayListGrid::CanSetValueAs(int, int, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_STRING || typeName == wxGRID_VALUE_NUMBER;
}

long PlayListGrid::GetValueAsLong(int row, int col)
{
    return playlist::valueAsLong(module, row, col);
}

void PlayListGrid::SetValueAsLong(int row, int col, long value)
{
    playlist::setValueAsLong(module, row, col, value);
}

bool PlayListGrid::GetValueAsBool(int, int)
{
    return false;
}

void PlayListGrid::SetValueAsBool(int, int, bool) {}

wxString PlayListGrid::GetRowLabelValue(int row)
{
    return playListText(playlist::rowLabel(row));
}

wxString PlayListGrid::GetColLabelValue(int col)
{
    return playListText(playlist::columnLabel(col));
}

// --- MyGridCellAttrProvider ---

MyGridCellAttrProvider::MyGridCellAttrProvider() : shaded(new wxGridCellAttr)
{
    // Attributes are reference counted. This one starts with a count of 1, held by the provider
    // until its destructor gives it up.
    shaded->SetBackgroundColour(*wxLIGHT_GREY);
}

MyGridCellAttrProvider::~MyGridCellAttrProvider()
{
    shaded->DecRef();
}

// The caller owns one reference to whatever is returned, so each path must hand out exactly one.
// Rows 1, 3, 5 and so on are shaded; rows 0, 2, 4 keep the standard attribute, which may be null.
wxGridCellAttr* MyGridCellAttrProvider::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const
{
    wxGridCellAttr* standard = wxGridCellAttrProvider::GetAttr(row, col, kind);
    if (row % 2 == 0)
        return standard;
    if (!standard)
    {
        // Without this extra reference the grid's release would use up the provider's own, and the
        // shared attribute would be deleted while still needed.
        shaded->IncRef();
        return shaded;
    }
    if (!standard->HasBackgroundColour())
    {
        // The standard attribute may serve other cells too, so a clone is coloured instead. The
        // reference obtained above is released because only the clone goes back to the caller.
        wxGridCellAttr* copy = standard->Clone();
        standard->DecRef();
        copy->SetBackgroundColour(*wxLIGHT_GREY);
        return copy;
    }
    // A cell that has its own background colour keeps it, even in a shaded row.
    return standard;
}

// --- PlayListGridFrame ---

PlayListGridFrame::PlayListGridFrame(MIDIStepSequencerGUI* panel, StepSequencerPort& module,
                                     const wxString& moduleName)
    : wxFrame(panel, wxID_ANY, playListTr("Playlist for ") + moduleName, wxDefaultPosition, wxSize(745, 500),
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      panel(panel), module(module), timer(this, TimerId)
{
    // The grid and the text boxes are still null at this moment, so the panel must not reach for
    // them while handling this call.
    if (panel)
        panel->playListOpened(this);
    auto* body = new wxPanel(this);
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableRow(1);
    sizer->AddGrowableCol(0);

    // Eight columns hold five labelled fields and three buttons in one line, in the order they are
    // added below.
    auto* row = new wxFlexGridSizer(8, 5, 5);
    auto column = [&](int id, const char* label, const std::string& content, int labelProportion)
    {
        auto* box = new wxFlexGridSizer(1, 5, 5);
        box->Add(new StaticText(body, wxID_ANY, playListTr(label)), labelProportion, wxALIGN_CENTER);
        auto* field = new TextBox(body, id, playListText(content), wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
        box->Add(field, 0, wxALIGN_CENTER);
        row->Add(box, 0, wxEXPAND | wxALL, 5);
        return field;
    };
    auto button = [&](int id, const char* label)
    { row->Add(new wxButton(body, id, playListTr(label)), 0, wxALIGN_CENTER); };
    length = column(LengthId, "PlayList Length", playlist::integerText(long(module.playListSize())), 0);
    start = column(StartId, "PlayList Start", playlist::integerText(module.getPlayListStartEvent()), 1);
    end = column(EndId, "PlayList End", playlist::integerText(module.getPlayListEndEvent()), 0);
    tempo = column(TempoId, "BPM", playlist::tempoText(module.getDefaultBPM()), 0);
    button(SetTempoId, "Set BPM");
    steps = column(StepsId, "Num Steps", playlist::integerText(module.getDefaultNumSteps()), 0);
    button(SetStepsId, "Set Num Steps");
    button(ResetId, "Reset Events");
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);

    grid = new wxGrid(body, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    // The grid is not yet in the sizer, so the width measured is that of the field row alone.
    grid->SetMinSize(wxSize(sizer->CalcMin().x, 350));
    sizer->Add(grid, 0, wxEXPAND, 0);
    body->SetSizer(sizer);
    sizer->SetSizeHints(body);
    const wxSize least = sizer->GetMinSize();
    // Replaces the 745 by 500 given to wxFrame with a size taken from the content.
    SetSize(wxSize(least.x, least.y + 50));

    auto* table = new PlayListGrid(module);
    table->SetAttrProvider(new MyGridCellAttrProvider);
    // With true the grid owns the table and deletes it; the table in turn owns the attribute
    // provider.
    grid->SetTable(table, true, wxGrid::wxGridSelectCells);
    grid->SetMargins(0, 0);
    grid->SetGridLineColour(*wxLIGHT_GREY);

    CreateStatusBar(2, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0);

    Bind(wxEVT_TIMER, &PlayListGridFrame::onTimer, this, TimerId);
    // These three fields apply on Enter and also when the focus leaves them. BPM and step texts
    // are read only when their button is pressed.
    for (int id : {int(LengthId), int(StartId), int(EndId)})
    {
        Bind(wxEVT_TEXT_ENTER, &PlayListGridFrame::onControl, this, id);
        Bind(wxEVT_TEXTBOX_FOCUS_LOST, &PlayListGridFrame::onControl, this, id);
    }
    for (int id : {int(SetTempoId), int(SetStepsId), int(ResetId)})
        Bind(wxEVT_BUTTON, &PlayListGridFrame::onControl, this, id);
    Bind(wxEVT_CLOSE_WINDOW, &PlayListGridFrame::onClose, this);
    // Started last, because onTimer writes to the second field of the status bar created above.
    timer.Start(250);
}

PlayListGridFrame::~PlayListGridFrame()
{
    timer.Stop();
    if (panel)
        panel->playListClosed(this);
}

// Null for ids that belong to the timer or to a button.
TextBox* PlayListGridFrame::field(int id) const
{
    switch (id)
    {
    case LengthId:
        return length;
    case StartId:
        return start;
    case EndId:
        return end;
    case TempoId:
        return tempo;
    case StepsId:
        return steps;
    default:
        return nullptr;
    }
}

void PlayListGridFrame::onClose(wxCloseEvent&)
{
    timer.Stop();
    if (panel)
        panel->playListClosed(this);
    // Destroy deletes a frame later, not at once. Clearing the pointer keeps the destructor from
    // reporting the closing a second time.
    panel = nullptr;
    Destroy();
}

void PlayListGridFrame::onTimer(wxTimerEvent&)
{
    SetStatusText(playListText(playlist::currentEventText(module.getCurrentPlayListEntry() + 1)), 1);
}

// Both bounds are read back from the module, so the boxes follow whatever a new length did to
// them.
void PlayListGridFrame::showBounds()
{
    start->ChangeValue(playListText(playlist::integerText(module.getPlayListStartEvent())));
    end->ChangeValue(playListText(playlist::integerText(module.getPlayListEndEvent())));
}

void PlayListGridFrame::onControl(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case LengthId:
    {
        const playlist::LengthChange change =
            playlist::applyLength(module, length->GetValue().ToStdString(wxConvUTF8));
        // The typed text stays in the box, and the bounds are not refreshed.
        if (change.kind == playlist::LengthChange::Ignored)
            return;
        if (change.kind == playlist::LengthChange::Restored)
            length->ChangeValue(playListText(playlist::integerText(long(change.before))));
        else if (change.after > change.before)
        {
            // Sent after the module has resized, since the grid asks the table for the new
            // columns. Going from 4 to 6 events appends 2.
            wxGridTableMessage message(grid->GetTable(), wxGRIDTABLE_NOTIFY_COLS_APPENDED,
                                       int(change.after - change.before));
            grid->ProcessTableMessage(message);
        }
        else if (change.after < change.before)
        {
            // Takes the first removed column and the count: from 8 to 5 events gives position 5
            // and 3 columns.
            wxGridTableMessage message(grid->GetTable(), wxGRIDTABLE_NOTIFY_COLS_DELETED, int(change.after),
                                       int(change.before - change.after));
            grid->ProcessTableMessage(message);
        }
        showBounds();
        break;
    }
    case StartId:
        if (!playlist::applyStart(module, start->GetValue().ToStdString(wxConvUTF8)))
            start->ChangeValue(playListText(playlist::integerText(module.getPlayListStartEvent())));
        break;
    case EndId:
        if (!playlist::applyEnd(module, end->GetValue().ToStdString(wxConvUTF8)))
            end->ChangeValue(playListText(playlist::integerText(module.getPlayListEndEvent())));
        break;
    case SetTempoId:
        if (playlist::applyDefaultTempo(module, tempo->GetValue().ToStdString(wxConvUTF8)))
            grid->ForceRefresh();
        else
            tempo->ChangeValue(playListText(playlist::tempoText(module.getDefaultBPM())));
        break;
    case SetStepsId:
        if (playlist::applyDefaultSteps(module, steps->GetValue().ToStdString(wxConvUTF8)))
            grid->ForceRefresh();
        else
            steps->ChangeValue(playListText(playlist::integerText(module.getDefaultNumSteps())));
        break;
    case ResetId:
        module.resetPlayList();
        grid->ForceRefresh();
        break;
    default:
        break;
    }
}

} // namespace zentor
