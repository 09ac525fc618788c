/*
 * Keeps a multi-line text field and one text parameter equal in both directions. Typing reaches
 * onText, which stores the text and fires the update; refreshParameters goes the other way through
 * showNote, which sets the text without raising an event, so the two cannot feed each other. A
 * press on a link takes its own path through onLink to the desktop's opener.
 */
#include "gui/panels/CommentPanel.h"

#include "gui/framework/TrunelGUI.h"
#include "gui/panels/OwnPanelText.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/shell/ShellOpen.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{
constexpr int32_t kNote = 0;
} // namespace

CommentGUI::CommentGUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module),
      noteStyle(*wxBLACK, wxNullColour,
                wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL))
{
    PanelIds ids(window);
    const int fieldId = ids.next();
    applySkinBackground(this);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);
    const Parameter* note = module.getParameter(kNote);
    grid->Add(new StaticText(this, wxID_ANY, note ? wxString::FromUTF8(note->getName()) : wxString()), 1,
              wxALL | wxALIGN_RIGHT, 5);
    text = new TextBox(this, fieldId, wxEmptyString, wxDefaultPosition, wxSize(300, 190),
                       wxTE_MULTILINE | wxTE_RICH | wxTE_AUTO_URL);
    // Set before the first text goes in, so that what is typed into an empty note has the note's
    // font as well.
    text->SetDefaultStyle(noteStyle);
    if (note && !note->getTextValue().empty())
        showNote();
    grid->Add(text, 1, wxALL | wxEXPAND, 5);
    SetSizer(grid);
    grid->SetSizeHints(this);

    // Enter types a new line here (no wxTE_PROCESS_ENTER), which is a text
    // event as well.
    text->Bind(wxEVT_TEXT, &CommentGUI::onText, this);
    // The loss of focus runs the same handler as typing; it stores something only if the field and
    // the parameter differ by then.
    text->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &CommentGUI::onText, this);
    // Bound on the panel and not on the field: the link event is a command event and travels up to
    // the parent, and fieldId narrows it to this field. The destructor has to name the same id to
    // unbind it.
    Bind(wxEVT_TEXT_URL, &CommentGUI::onLink, this, fieldId);
}

CommentGUI::~CommentGUI()
{
    // A field that loses the focus while the window tree goes must not
    // reach this panel any more.
    text->Unbind(wxEVT_TEXT, &CommentGUI::onText, this);
    text->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &CommentGUI::onText, this);
    Unbind(wxEVT_TEXT_URL, &CommentGUI::onLink, this, text->GetId());
}

void CommentGUI::showNote()
{
    const Parameter* note = module.getParameter(kNote);
    // ChangeValue: no text event, so the note is not written back.
    text->ChangeValue(note ? wxString::FromUTF8(note->getTextValue()) : wxString());
    // The style is laid over the whole range again because the text has just been replaced.
    text->SetStyle(0, text->GetLastPosition(), noteStyle);
}

void CommentGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    if (parameterIds.count(kNote) == 0)
        return;
    // The caret must be read before showNote, since replacing the text moves it. The new last
    // position goes into the calculation because the new note may be shorter than the old one.
    const long caret = text->GetInsertionPoint();
    showNote();
    text->SetInsertionPoint(keptInsertionPoint(caret, text->GetLastPosition()));
}

void CommentGUI::onText(wxCommandEvent& event)
{
    event.Skip();
    Parameter* note = module.getParameter(kNote);
    if (!note)
        return;
    const std::string typed = text->GetValue().utf8_string();
    // An equal text ends here, so a focus loss after typing fires no second update.
    if (typed == note->getTextValue())
        return;
    // The value is stored before the update is fired, so that listeners read the new note.
    note->setValue(typed);
    module.fireParameterUpdate(note, true);
}

void CommentGUI::onLink(wxTextUrlEvent& event)
{
    // The control sends link events for other mouse actions too, such as moving over the link;
    // only the left press goes on.
    if (event.GetMouseEvent().GetEventType() == wxEVT_LEFT_DOWN)
    {
        // The end is one past the link's last character.
        const wxString link = text->GetRange(event.GetURLStart(), event.GetURLEnd());
        // An empty answer means that the link may not be opened, and the press then has no further
        // effect here.
        const std::string address = openableLink(link.utf8_string());
        if (!address.empty())
            platform::xdgOpen(address);
    }
    event.Skip();
}

} // namespace zentor
