#pragma once
// The questions a MIDI learn asks before it arms a source: which source
// (SingleCCChoiceDialog), which source and how its controller encodes its
// value (SingleCCSourceChoiceDialog), or only the encoding of one source
// (CCTypeChoiceDialog). The encoding chosen last for a source is kept in
// the settings under the source's name and is the default of every dialog
// that asks for it, the learn dialog too. Getters hold their construction
// values unless OK ended the dialog. GUI thread only.

#include "gui/widgets/ModalDialog.h"

#include <wx/arrstr.h>

#include <string>

class Choice;
class wxListBox;

namespace zentor
{

inline constexpr int kCCTypeCount = 5;
// The encodings' item texts, in index order, through the catalog.
wxArrayString ccTypeItems();
// The encoding kept for the source name; 0 when none is kept or the kept
// one is no encoding.
int readRememberedCCType(const std::string& sourceName);
void writeRememberedCCType(const std::string& sourceName, int type);

class SingleCCChoiceDialog : public ModalDialog
{
public:
    SingleCCChoiceDialog(wxWindow* parent, const wxArrayString& names);

    // Index into names; -1 unless confirmed.
    int getSelection() const { return selection; }

private:
    void onOK(wxCommandEvent& event);

    int selection = -1;
    wxListBox* list = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class SingleCCSourceChoiceDialog : public ModalDialog
{
public:
    SingleCCSourceChoiceDialog(wxWindow* parent, const wxArrayString& names);

    int getSelection() const { return selection; }
    int getCCType() const { return ccType; }

private:
    void onOK(wxCommandEvent& event);
    void onListSelect(wxCommandEvent& event);
    void showRememberedType();

    int selection = -1;
    int ccType = 0;
    wxListBox* list = nullptr;
    Choice* typeChoice = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CCTypeChoiceDialog : public ModalDialog
{
public:
    CCTypeChoiceDialog(wxWindow* parent, const std::string& sourceName);

    int getCCType() const { return ccType; }

private:
    void onOK(wxCommandEvent& event);

    int ccType = 0;
    std::string sourceName;
    Choice* typeChoice = nullptr;

    wxDECLARE_EVENT_TABLE();
};

namespace CCChoiceId
{
constexpr int list = 6666;
} // namespace CCChoiceId

} // namespace zentor
