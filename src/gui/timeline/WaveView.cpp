/*
 * Puts one waveform layer into a plain window and that window into a frame. Selection changes come
 * up from the layer and go on to the parent, if there is one; focus goes down from the frame to
 * the view.
 */
#include "gui/timeline/WaveView.h"

namespace zentor
{

WaveView::WaveView(wxWindow* parent, WaveViewParent* told, bool selectionEnabled)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), parent ? parent->GetSize() : wxDefaultSize, wxWANTS_CHARS,
               "panel"),
      told(told), view(*this, LayerHost::Style::Wave)
{
    SetBackgroundColour(*wxWHITE);
    auto made = std::make_unique<TLLayerWave>(this, selectionEnabled);
    // Kept before the move empties the pointer: the host takes the layer over, and the setters
    // still need to reach it.
    layer = made.get();
    view.host().addLayer(std::move(made));
}

WaveView::~WaveView()
{
    if (told)
    {
        // Cleared before the call, so that a selection change raised while the parent handles the
        // closing is no longer passed on.
        WaveViewParent* parent = told;
        told = nullptr;
        parent->waveViewClosing(this);
    }
}

void WaveView::selectionChanged(int32_t start, int32_t end)
{
    if (told)
        told->waveViewSelectionChanged(this, start, end);
}

WaveViewFrame::WaveViewFrame(wxWindow* parent, WaveViewParent* told, const wxPoint& position,
                             const wxSize& size, const wxString& title, bool selectionEnabled, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style, "frame")
{
    // A child of the frame, which destroys it; the pointer is not deleted here.
    view = new WaveView(this, told, selectionEnabled);
    Bind(wxEVT_SET_FOCUS, &WaveViewFrame::onFocus, this);
    Bind(wxEVT_ACTIVATE, &WaveViewFrame::onActivate, this);
}

void WaveViewFrame::SetFocus()
{
    view->SetFocus();
}

void WaveViewFrame::onFocus(wxFocusEvent& event)
{
    view->SetFocus();
    event.Skip();
}

void WaveViewFrame::onActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        view->SetFocus();
    event.Skip();
}

} // namespace zentor
