#pragma once
// The graphical envelope's editor panel: "Edit Envelope", which opens the
// curve window (one per panel, raised when open), "Slide Mode" for the
// curve's slide flag, and, unless the module is the basic four-head form,
// the box of "Force back to zero on retrigger" (parameter 1). The panel
// owns the curve window while it is open, gives it the curve and the
// engine context, retitles it with the module's name and reloads it after
// a preset recall ("EnvelopeGUI_refreshCurve"). GUI thread only.

#include "gui/envelope/CurveView.h"
#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>

#include <string>

class CheckBox;

namespace zentor
{

class Trunel;

class EnvelopeGUI : public wxPanel, public ContainedGUI, public CurveWindowOwner
{
public:
    static constexpr char kBasicTypeId[] = "com.zentor.basic.GraphicalEnvelope_4";
    static constexpr char kRefreshCommand[] = "EnvelopeGUI_refreshCurve";

    // window: the module's editor window, the curve window's parent.
    EnvelopeGUI(wxWindow* window, Trunel& module, bool basic);
    // An open curve window is detached and goes first.
    ~EnvelopeGUI() override;

    CurveDB* getEnvelopeData() override;
    TrunelContext* getCurveNotifier() override;
    void curveWindowClosed() override;

    // The curve window drops its selection and shows the curve's points.
    void refreshCurveWindow();
    void updateCurveWindowTitle();
    void moduleNameChanged(const std::string& name) override;
    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    // The button's action.
    void editEnvelope();
    CurveViewFrame* getCurveWindow() const { return curveWindow; }
    bool isCurveWindowOpen() const { return open; }
    int editButtonId() const { return editId; }
    int slideModeId() const { return slideId; }
    int retriggerId() const { return retriggerBoxId; }

private:
    void onEdit(wxCommandEvent& event);
    void onSlideMode(wxCommandEvent& event);
    void onRetrigger(wxCommandEvent& event);

    Trunel& module;
    wxWindow* editorWindow;
    CurveViewFrame* curveWindow = nullptr;
    bool open = false;
    CheckBox* slideBox = nullptr;
    CheckBox* retriggerBox = nullptr;
    int editId = 0;
    int slideId = 0;
    int retriggerBoxId = 0;
};

// "EnvelopeGUI" for a module with a curve, as a child of the window (its
// editor window); null for any other name or module.
ContainedGUI* makeEnvelopePanel(const std::string& panelName, Trunel& module, wxWindow* window);

} // namespace zentor
