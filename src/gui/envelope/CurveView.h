#pragma once
// The envelope's curve window: CurveViewFrame, a tool frame with a status
// line, holding CurveView, a layer view with one breakpoint layer
// (TLLayerGraph.h). The view is the layer's host and forwards its curve
// calls to the envelope's curve, which the window's owner (the envelope
// panel) hands out with the engine context the view polls the play
// positions from (more than 50 ms of idle apart).
//
// Lifetime: the view joins the context's GUI-idle list when it is made and
// leaves it when it goes, telling its owner then. detach() ends both links
// at once, for an owner that is going first. GUI thread only.

#include "foundation/IdleListeners.h"
#include "gui/envelope/TLLayerGraph.h"
#include "gui/timeline/LayerView.h"

#include <wx/frame.h>
#include <wx/window.h>

namespace zentor
{

class TrunelContext;

class CurveWindowOwner
{
public:
    virtual ~CurveWindowOwner() = default;
    // The curve the window edits; null when there is none.
    virtual CurveDB* getEnvelopeData() = 0;
    virtual TrunelContext* getCurveNotifier() = 0;
    // The view is going.
    virtual void curveWindowClosed() = 0;
};

class CurveView : public wxWindow, public TLLayerGraphParent, public GuiIdleListener
{
public:
    static constexpr double kPollMs = 50.0;

    CurveView(wxFrame* frame, CurveWindowOwner* owner);
    ~CurveView() override;

    void detach();
    TLLayerGraph& graphLayer() { return *layer; }
    LayerView& layerView() { return view; }

    // TLLayerGraphParent
    void extentChanged() override { view.extentChanged(); }
    void captureMouse() override { view.captureMouse(); }
    void releaseMouse() override { view.releaseMouse(); }
    void setCursor(const wxCursor& cursor) override { view.setCursor(cursor); }
    void showCoordinates(double x, double y) override;

    // CurveDB: the envelope's, nothing once detached.
    Points getPoints() override;
    double getPosition() override;
    void getPositions(std::vector<double>& positions) override;
    bool hasMultiplePositions() override;
    void addPoint(double x, double y) override;
    void deletePoint(double x) override;
    void setSlideMode(bool on) override;
    bool getSlideMode() override;

    void onGuiIdle(double elapsedMs) override;

private:
    void onButton(wxMouseEvent& event);
    void leaveIdle();

    wxFrame* frame;
    CurveWindowOwner* owner;
    CurveDB* store;
    TrunelContext* context;
    LayerView view;
    TLLayerGraph* layer = nullptr;
    double idleMs = 0.0;
};

class CurveViewFrame : public wxFrame
{
public:
    // style 0: a tool frame.
    CurveViewFrame(wxWindow* parent, CurveWindowOwner* owner, const wxPoint& position, const wxSize& size,
                   long style = 0);

    CurveView* getView() const { return view; }
    // The layer takes the curve's points again; the next idle poll repaints.
    void reloadCurve() { view->graphLayer().reloadPoints(); }
    void SetFocus() override;

private:
    void onFocus(wxFocusEvent& event);
    void onActivate(wxActivateEvent& event);

    CurveView* view;
};

} // namespace zentor
