#pragma once
// The generic body of a plug-in editor: a vertically scrolled panel with a
// row per shown parameter of the module (ids 0 and up): its name, a slider
// of 0 to 255, a text field of its value and its display text. The k-th row
// has its slider at 11000 + 3k, its field one above and its display label
// two above. A moved slider or an entered (or left) field sets the
// parameter through the frame. GUI thread.

#include <wx/scrolwin.h>

#include <cstdint>
#include <map>
#include <string>

class Slider;
class StaticText;
class TextBox;
class wxCommandEvent;

namespace zentor
{

class Parameter;
class PluginEditorFrame;
class PluginEditorModule;

class PluginParameterRows : public wxScrolledWindow
{
public:
    PluginParameterRows(PluginEditorFrame* frame, PluginEditorModule& module);

    // The row of the parameter shows its value; the status text for it,
    // empty when it has no row.
    std::string refresh(Parameter* parameter);
    // The parameter of a slider id, null for another id.
    Parameter* parameterOfSlider(int sliderId);
    size_t rowCount() const { return sliderToParameter.size(); }

private:
    void onSlider(wxCommandEvent& event);
    void onText(wxCommandEvent& event);
    std::string statusOf(Parameter* parameter);

    PluginEditorFrame* frame;
    PluginEditorModule& module;
    std::map<int32_t, int32_t> sliderToParameter;
    std::map<int32_t, int32_t> parameterToSlider;
    std::map<int32_t, int32_t> sliderToText;
    std::map<int32_t, int32_t> textToSlider;
    std::map<int32_t, int32_t> sliderToValueLabel;
    std::map<int32_t, int32_t> textToValueLabel;
};

} // namespace zentor
