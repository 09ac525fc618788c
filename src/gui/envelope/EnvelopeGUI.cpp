/*
 * Builds the envelope's row of controls and manages the one curve window opened from it. The
 * module itself serves as the curve, reached by a cast, and the slide box writes straight to it,
 * while the retrigger box goes through a parameter and reports the change. The window pointer is
 * filled by editEnvelope() and cleared from either side: by curveWindowClosed() when the window
 * goes first, or by the destructor when the panel does. Calls that refresh or retitle the window
 * do nothing while it is closed.
 */
#include "gui/envelope/EnvelopeGUI.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/ZButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/sizer.h>

namespace zentor
{

namespace
{

constexpr int32_t kRetrigger = 1;

wxString text(const std::string& literal)
{
    return wxString::FromUTF8(translate(literal));
}

// The editor window's tool-frame style, with the maximise box it drops.
long curveFrameStyle(wxWindow* window)
{
    // The 0 returned without a top-level window makes CurveViewFrame fall back to its own default
    // style.
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!top)
        return 0;
    return top->GetWindowStyleFlag() | wxMAXIMIZE_BOX;
}

} // namespace

EnvelopeGUI::EnvelopeGUI(wxWindow* window, Trunel& module, bool basic)
    : wxPanel(window, wxID_ANY), module(module), editorWindow(window)
{
    // All three ids are drawn even when the retrigger box is not built; a lookup by its id then
    // finds no box.
    PanelIds ids(window);
    editId = ids.next();
    slideId = ids.next();
    retriggerBoxId = ids.next();
    applySkinBackground(this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new ZButton(this, editId, text("Edit Envelope"), false), 0, wxALIGN_CENTER | wxLEFT | wxTOP, 5);
    Bind(wxEVT_MENU, &EnvelopeGUI::onEdit, this, editId);
    slideBox = new CheckBox(this, slideId, text("Slide Mode"));
    if (CurveDB* data = getEnvelopeData())
        slideBox->SetValue(data->getSlideMode());
    slideBox->Bind(wxEVT_CHECKBOX, &EnvelopeGUI::onSlideMode, this);
    row->Add(slideBox, 0, wxALIGN_CENTER | wxLEFT, 5);
    Parameter* retrigger = basic ? nullptr : module.getParameter(kRetrigger);
    if (retrigger)
    {
        retriggerBox = new CheckBox(this, retriggerBoxId, wxString::FromUTF8(retrigger->getName()));
        bool on = false;
        retrigger->getValue(on);
        retriggerBox->SetValue(on);
        retriggerBox->Bind(wxEVT_CHECKBOX, &EnvelopeGUI::onRetrigger, this);
        row->Add(retriggerBox, 0, wxALIGN_CENTER | wxLEFT, 5);
    }
    SetSizer(row);
    row->Fit(this);
}

EnvelopeGUI::~EnvelopeGUI()
{
    // Destroy() on a frame is carried out later by wx, so the view can outlive this panel.
    // detach() must come first: it cuts the view's link to the panel, and the view's destructor
    // then has no owner to call.
    if (curveWindow)
    {
        CurveViewFrame* window = curveWindow;
        curveWindow = nullptr;
        open = false;
        window->getView()->detach();
        window->Destroy();
    }
}

CurveDB* EnvelopeGUI::getEnvelopeData()
{
    // A cross-cast: it gives null for a module that does not implement CurveDB, which is why
    // callers test the result.
    return dynamic_cast<CurveDB*>(&module);
}

TrunelContext* EnvelopeGUI::getCurveNotifier()
{
    return module.getContext();
}

void EnvelopeGUI::curveWindowClosed()
{
    // The view calls this from its destructor, so the window is already going; the pointer is just
    // forgotten, not destroyed.
    open = false;
    curveWindow = nullptr;
}

void EnvelopeGUI::editEnvelope()
{
    if (!curveWindow)
    {
        curveWindow = new CurveViewFrame(editorWindow, this, wxPoint(200, 200), wxSize(640, 272),
                                         curveFrameStyle(editorWindow));
        open = true;
        updateCurveWindowTitle();
        const wxSize size = curveWindow->GetSize();
        // Growing the frame by one pixel, from 272 to 273, changes its size, upon which wx fits
        // the frame's single child to the client area left by the status bar.
        curveWindow->SetSize(wxSize(size.GetWidth(), size.GetHeight() + 1));
        curveWindow->Show();
    }
    curveWindow->Raise();
}

void EnvelopeGUI::onEdit(wxCommandEvent&)
{
    editEnvelope();
}

void EnvelopeGUI::onSlideMode(wxCommandEvent&)
{
    if (CurveDB* data = getEnvelopeData())
        data->setSlideMode(slideBox->GetValue());
}

void EnvelopeGUI::onRetrigger(wxCommandEvent&)
{
    Parameter* retrigger = module.getParameter(kRetrigger);
    if (!retrigger || !retriggerBox)
        return;
    // The value is written before the report, so whoever handles the report reads the new state.
    retrigger->setValue(retriggerBox->GetValue());
    reportParameterChange(&module, retrigger);
}

void EnvelopeGUI::refreshCurveWindow()
{
    if (!curveWindow)
        return;
    curveWindow->reloadCurve();
    curveWindow->getView()->Refresh(false);
}

void EnvelopeGUI::updateCurveWindowTitle()
{
    if (curveWindow)
        curveWindow->SetTitle(wxString::FromUTF8(module.getName()));
}

void EnvelopeGUI::moduleNameChanged(const std::string& name)
{
    // The title is taken from the argument, so it does not depend on the module holding the new
    // name yet.
    if (curveWindow)
        curveWindow->SetTitle(wxString::FromUTF8(name));
}

void EnvelopeGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    if (!parameterIds.count(kRetrigger))
        return;
    auto* box = dynamic_cast<CheckBox*>(FindWindow(retriggerBoxId));
    Parameter* retrigger = module.getParameter(kRetrigger);
    if (!box || !retrigger)
        return;
    bool on = false;
    retrigger->getValue(on);
    box->SetValue(on);
}

bool EnvelopeGUI::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kRefreshCommand)
    {
        refreshCurveWindow();
        return true;
    }
    return ContainedGUI::handleCommand(command, argument);
}

ContainedGUI* makeEnvelopePanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    // With this test passed, getEnvelopeData() gives a curve for the panel made here. The panel is
    // a child of the window, and wx deletes it together with that parent.
    if (panelName != "EnvelopeGUI" || !dynamic_cast<CurveDB*>(&module))
        return nullptr;
    return new EnvelopeGUI(window, module, module.getTypeId() == EnvelopeGUI::kBasicTypeId);
}

} // namespace zentor
