#pragma once
// The step sequencer's play-list window: fields for the list's length,
// first and last event and defaults, and a grid with one column per event
// that edits the module's list in place (PlayListRules.h). Four times a
// second its status field 1 shows the event being played. GUI thread only.

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/timer.h>

class TextBox;

namespace zentor
{

class StepSequencerPort;
class MIDIStepSequencerGUI;

// The live table over the module's list.
class PlayListGrid : public wxGridTableBase
{
public:
    explicit PlayListGrid(StepSequencerPort& module) : module(module) {}

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetTypeName(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    long GetValueAsLong(int row, int col) override;
    void SetValueAsLong(int row, int col, long value) override;
    bool GetValueAsBool(int row, int col) override;
    void SetValueAsBool(int row, int col, bool value) override;
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;

private:
    StepSequencerPort& module;
};

// Shades every second row light grey.
class MyGridCellAttrProvider : public wxGridCellAttrProvider
{
public:
    MyGridCellAttrProvider();
    ~MyGridCellAttrProvider() override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) const override;

private:
    wxGridCellAttr* shaded;
};

class PlayListGridFrame : public wxFrame
{
public:
    enum Id
    {
        TimerId = 2002,
        LengthId = 2003,
        StartId = 2004,
        EndId = 2005,
        TempoId = 2006,
        SetTempoId = 2007,
        StepsId = 2008,
        SetStepsId = 2009,
        ResetId = 2010
    };

    PlayListGridFrame(MIDIStepSequencerGUI* panel, StepSequencerPort& module, const wxString& moduleName);
    ~PlayListGridFrame() override;

    // The panel goes first: the window no longer tells it anything.
    void forgetPanel() { panel = nullptr; }

    wxGrid* getGrid() const { return grid; }
    TextBox* field(int id) const;
    void onControl(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);

private:
    void onClose(wxCloseEvent& event);
    void showBounds();

    MIDIStepSequencerGUI* panel;
    StepSequencerPort& module;
    wxTimer timer;
    wxGrid* grid = nullptr;
    TextBox* length = nullptr;
    TextBox* start = nullptr;
    TextBox* end = nullptr;
    TextBox* tempo = nullptr;
    TextBox* steps = nullptr;
};

} // namespace zentor
