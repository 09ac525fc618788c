#pragma once
// The tip that follows the pointer over a matrix: one small top-level
// window of the canvas's own, shown or hidden, given a text and moved to a
// point of the screen. GUI thread only.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>

class wxWindow;

namespace zentor
{

class MatrixTip
{
public:
    virtual ~MatrixTip() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setText(const wxString& text) = 0;
    virtual void moveTo(const wxPoint& screenPoint) = 0;
};

// A pop-up window holding one label, owned by the window it serves.
std::unique_ptr<MatrixTip> makePopupTip(wxWindow* owner);

} // namespace zentor
