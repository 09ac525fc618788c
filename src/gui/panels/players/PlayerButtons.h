#pragma once
// The 30 by 30 picture buttons of the file players' transport, with the
// picture from the program's images folder ("VCRPlay.gif"); a missing
// picture leaves a plain grey button. GUI thread only.

#include <string>

class wxBitmapButton;
class wxFrame;
class wxWindow;

namespace zentor
{

wxBitmapButton* makePlayerButton(wxWindow* parent, int id, const std::string& image);
// Field 0 of the editor window's status bar, when it has one.
void showPlayerStatus(wxFrame* frame, const std::string& text);

} // namespace zentor
