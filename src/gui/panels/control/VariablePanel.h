#pragma once
// The panel of the variable modules (the number, the integer, the frequency
// and the magnitude variable): "Min" and "Max" fields that move the user
// range of "Value", a slider of 0 to 255 over that range and a field for the
// value itself. Fields commit on Enter and on loss of focus; a refused entry
// shows the parameter's current text again. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

class Slider;
class TextBox;

namespace zentor
{

class Trunel;

class VariableGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    VariableGUI(Trunel& module, wxWindow* window);
    ~VariableGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    // The value for the slider, nothing for the fields.
    Parameter* getControlParameter(int controlId) override;

    TextBox* minimumField() const { return minimum; }
    TextBox* maximumField() const { return maximum; }
    TextBox* valueField() const { return valueText; }
    Slider* slider() const { return position; }

    // The slider position of a normalized value: 255 steps, truncated.
    static int sliderPosition(double normalized);

private:
    void onCommand(wxCommandEvent& event);
    void commitBound(bool isMinimum);
    void commitValue();
    void showValue();
    void showBounds();

    Trunel& module;
    Parameter* value = nullptr;
    int minimumId = 0;
    int maximumId = 0;
    int sliderId = 0;
    int valueId = 0;
    TextBox* minimum = nullptr;
    TextBox* maximum = nullptr;
    Slider* position = nullptr;
    TextBox* valueText = nullptr;
};

} // namespace zentor
