/*
 * Implements the tip as a borderless-looking pop-up that resizes to its label; show and setText
 * may come in either order, and the window opens once both a request and a text are there.
 */
#include "gui/cells/MatrixTip.h"

#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace zentor
{

namespace
{

class PopupTip : public MatrixTip
{
public:
    explicit PopupTip(wxWindow* owner) : window(new wxPopupWindow(owner, wxBORDER_SIMPLE))
    {
        window->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
        label = new wxStaticText(window, wxID_ANY, wxEmptyString, wxPoint(3, 2));
        label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    }
    // Must run while the owner still exists, since the owner deletes its child windows.
    ~PopupTip() override { window->Destroy(); }

    void show() override
    {
        shown = true;
        // An empty tip stays closed; setText opens it later.
        if (!label->GetLabel().empty())
            window->Show();
    }
    void hide() override
    {
        shown = false;
        window->Hide();
    }
    void setText(const wxString& text) override
    {
        label->SetLabel(text);
        const wxSize size = label->GetBestSize();
        // The label sits at (3, 2), so this leaves equal margins: 60 by 15 becomes 66 by 19.
        window->SetClientSize(size.x + 6, size.y + 4);
        if (shown && !window->IsShown())
            window->Show();
    }
    void moveTo(const wxPoint& screenPoint) override { window->Move(screenPoint); }

private:
    wxPopupWindow* window;
    wxStaticText* label = nullptr;
    bool shown = false;
};

} // namespace

std::unique_ptr<MatrixTip> makePopupTip(wxWindow* owner)
{
    return std::make_unique<PopupTip>(owner);
}

} // namespace zentor
