#include "gui/panels/players/PlayerButtons.h"

#include "gui/framework/TrunelGUI.h"

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include <filesystem>

namespace zentor
{

wxBitmapButton* makePlayerButton(wxWindow* parent, int id, const std::string& image)
{
    std::string path;
    imagePath(image, path);
    wxBitmap picture;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored))
    {
        wxImage loaded;
        if (loaded.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF))
            picture = wxBitmap(loaded);
    }
    if (!picture.IsOk())
    {
        wxImage blank(24, 24);
        blank.SetRGB(wxRect(0, 0, 24, 24), 200, 200, 200);
        picture = wxBitmap(blank);
    }
    return new wxBitmapButton(parent, id, picture, wxDefaultPosition, wxSize(30, 30), wxBU_AUTODRAW);
}

void showPlayerStatus(wxFrame* frame, const std::string& text)
{
    if (frame && frame->GetStatusBar())
        frame->SetStatusText(wxString::FromUTF8(text), 0);
}

} // namespace zentor
