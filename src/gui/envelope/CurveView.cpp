/*
 * Passes the breakpoint layer's reads and edits on to the envelope's curve and repaints when a
 * layer reports a change. Point and position calls go to the curve fetched in the constructor,
 * while the slide mode is looked up through the owner. The context's idle calls drive the polling
 * of the layers. After detach() the curve calls find no target and return empty or zero results.
 * The frame hands the keyboard focus on to the view.
 */
#include "gui/envelope/CurveView.h"

#include "engine_records/TrunelContext.h"

#include <wx/statusbr.h>

#include <memory>

namespace zentor
{

CurveView::CurveView(wxFrame* frame, CurveWindowOwner* owner)
    : wxWindow(frame, wxID_ANY, wxPoint(0, 0), frame ? frame->GetSize() : wxDefaultSize, wxWANTS_CHARS,
               "panel"),
      frame(frame), owner(owner), store(owner ? owner->getEnvelopeData() : nullptr),
      context(owner ? owner->getCurveNotifier() : nullptr), view(*this, LayerHost::Style::Curve)
{
    SetBackgroundColour(*wxWHITE);
    // The layer asks this view for its points while it is being constructed, so it is made in the
    // body, after store has been set.
    auto made = std::make_unique<TLLayerGraph>(this);
    layer = made.get();
    view.host().addLayer(std::move(made));
    Bind(wxEVT_LEFT_DOWN, &CurveView::onButton, this);
    Bind(wxEVT_LEFT_UP, &CurveView::onButton, this);
    if (context)
        context->addGuiIdleListener(this);
}

CurveView::~CurveView()
{
    leaveIdle();
    // The member is cleared before the call, so anything that comes back into this view meanwhile
    // finds no owner. After detach() it is null already and nobody is told.
    if (CurveWindowOwner* told = owner)
    {
        owner = nullptr;
        told->curveWindowClosed();
    }
}

void CurveView::leaveIdle()
{
    // Nulling context lets this run twice, from detach() and again from the destructor.
    if (context)
        context->removeGuiIdleListener(this);
    context = nullptr;
}

void CurveView::detach()
{
    leaveIdle();
    owner = nullptr;
    store = nullptr;
}

void CurveView::onButton(wxMouseEvent& event)
{
    // Keys are bound here; GTK gives them to the focused window.
    SetFocus();
    event.Skip();
}

void CurveView::showCoordinates(double x, double y)
{
    if (!frame || !frame->GetStatusBar())
        return;
    frame->SetStatusText(wxString::Format("x: %f y: %f", x, y).Left(31), 0);
}

CurveDB::Points CurveView::getPoints()
{
    return store ? store->getPoints() : Points();
}

double CurveView::getPosition()
{
    return store ? store->getPosition() : 0.0;
}

void CurveView::getPositions(std::vector<double>& positions)
{
    if (store)
        store->getPositions(positions);
}

bool CurveView::hasMultiplePositions()
{
    return store && store->hasMultiplePositions();
}

void CurveView::addPoint(double x, double y)
{
    if (store)
        store->addPoint(x, y);
}

void CurveView::deletePoint(double x)
{
    if (store)
        store->deletePoint(x);
}

// The slide-mode pair asks the owner at each call.
void CurveView::setSlideMode(bool on)
{
    if (CurveDB* data = owner ? owner->getEnvelopeData() : nullptr)
        data->setSlideMode(on);
}

bool CurveView::getSlideMode()
{
    CurveDB* data = owner ? owner->getEnvelopeData() : nullptr;
    return data && data->getSlideMode();
}

void CurveView::onGuiIdle(double elapsedMs)
{
    // Ticks are summed until they pass the limit: with ticks of 20 ms the sums are 20, 40 and 60,
    // so the third one polls and the count restarts at 0.
    idleMs += elapsedMs;
    if (idleMs <= kPollMs)
        return;
    idleMs = 0.0;
    bool dirty = false;
    for (auto& each : view.host().getLayers())
    {
        each->idle(elapsedMs);
        dirty = each->isDirty() || dirty;
    }
    if (dirty)
        view.refresh();
}

CurveViewFrame::CurveViewFrame(wxWindow* parent, CurveWindowOwner* owner, const wxPoint& position,
                               const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, wxEmptyString, position, size,
              style ? style : long(wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR), "frame")
{
    view = new CurveView(this, owner);
    CreateStatusBar(1, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");
    Bind(wxEVT_SET_FOCUS, &CurveViewFrame::onFocus, this);
    Bind(wxEVT_ACTIVATE, &CurveViewFrame::onActivate, this);
    view->SetFocus();
}

void CurveViewFrame::SetFocus()
{
    view->SetFocus();
}

void CurveViewFrame::onFocus(wxFocusEvent& event)
{
    view->SetFocus();
    event.Skip();
}

void CurveViewFrame::onActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        view->SetFocus();
    event.Skip();
}

} // namespace zentor
