/*
 * Helpers that the player panels call while building themselves and when showing values. They hold
 * no state of their own, and missing input gives a plain result: a null parameter, a frame without
 * a status bar or an unreadable picture does no harm to the caller's flow.
 */
#include "gui/panels/players/PlayerButtons.h"

#include "gui/framework/TrunelGUI.h"
#include "model/parameters/Parameter.h"

#include <wx/bmpbuttn.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <utility>

namespace zentor
{

namespace
{

class PlayerDropTarget : public wxFileDropTarget
{
public:
    explicit PlayerDropTarget(std::function<void(const std::vector<std::string>& paths)> drop)
        : drop(std::move(drop))
    {
    }
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        std::vector<std::string> paths;
        // Paths leave the toolkit as UTF-8 strings, so the panels' callbacks work without
        // wxString.
        for (const wxString& name : names)
            paths.push_back(name.utf8_string());
        drop(paths);
        return true;
    }

private:
    std::function<void(const std::vector<std::string>& paths)> drop;
};

} // namespace

// The caller passes the result to SetDropTarget, and the window then owns and deletes it.
wxFileDropTarget* makePlayerDropTarget(std::function<void(const std::vector<std::string>& paths)> drop)
{
    return new PlayerDropTarget(std::move(drop));
}

int playerSliderPosition(const Parameter* parameter)
{
    // The cast cuts off the fraction: a normalized 0.5 gives 127.5 and so position 127; only a
    // full 1.0 reaches 255.
    return parameter ? int(parameter->toNormalized() * 255.0) : 0;
}

wxBitmapButton* makePlayerButton(wxWindow* parent, int id, const std::string& image)
{
    std::string path;
    imagePath(image, path);
    wxBitmap picture;
    std::error_code ignored;
    // The error_code overload reports a bad path as false instead of throwing, and the test keeps
    // wxImage from logging an error for a missing file.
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
