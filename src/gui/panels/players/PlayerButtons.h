#pragma once
// What the file players' panels share: the 30 by 30 picture buttons of
// their transport, with the picture from the program's images folder
// ("VCRPlay.gif"; a missing picture leaves a plain grey button), the status
// field, the drop target and the sliders' positions. GUI thread only.

#include <functional>
#include <string>
#include <vector>

class wxBitmapButton;
class wxFileDropTarget;
class wxFrame;
class wxWindow;

namespace zentor
{

class Parameter;

wxBitmapButton* makePlayerButton(wxWindow* parent, int id, const std::string& image);
// Field 0 of the editor window's status bar, when it has one.
void showPlayerStatus(wxFrame* frame, const std::string& text);
// A drop target that hands the dropped files' paths (UTF-8, in the order
// given) to drop.
wxFileDropTarget* makePlayerDropTarget(std::function<void(const std::vector<std::string>& paths)> drop);
// The parameter's value as a slider position 0 .. 255; 0 without one.
int playerSliderPosition(const Parameter* parameter);

} // namespace zentor
