#pragma once
// The small entry dialogs on TextEntryDialog, each shown with its whole
// text selected so that typing replaces it: the rename dialog ("Rename",
// "New name :"), any text, a real number and a whole number. The number
// dialogs read their field at OK and keep their initial number when it is
// no number as a whole; they check no range. GUI thread only.

#include "gui/widgets/ModalDialog.h"

namespace zentor
{

class SelectedTextEntryDialog : public TextEntryDialog
{
public:
    SelectedTextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                            const wxString& value);

    bool TransferDataToWindow() override;
};

class RenameDialog : public TextEntryDialog
{
public:
    RenameDialog(wxWindow* parent, const wxString& currentName);

    bool TransferDataToWindow() override;
};

class SelectedDoubleEntryDialog : public SelectedTextEntryDialog
{
public:
    // The number written as doubleToString writes it.
    SelectedDoubleEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                              double value);

    double getValue() const { return value; }

private:
    void onOK(wxCommandEvent& event);

    double value;

    wxDECLARE_EVENT_TABLE();
};

class SelectedIntegerEntryDialog : public SelectedTextEntryDialog
{
public:
    SelectedIntegerEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption, int value);

    int getValue() const { return value; }

private:
    void onOK(wxCommandEvent& event);

    int value;

    wxDECLARE_EVENT_TABLE();
};

// A whole base-10 integer (leading white space and a sign allowed, nothing
// after; beyond 32 bits it saturates); false for anything else.
bool readWholeInteger(const std::string& text, int& value);

} // namespace zentor
