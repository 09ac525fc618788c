#pragma once
// The FIR table's editor: the audio-file drop-down, "Select file(s)", the
// length as a slider and a text field and the fade check box, above a
// canvas of the coefficient points (x from 40; the bottom edge -1, the top
// 1, over the painted height). The user draws over the curve. Audio files
// dropped on the panel or the canvas enter the media pool and the first
// newly loaded one is selected; the file drop-down follows the pool while
// the panel is open. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/graphs/PointCanvas.h"

#include <wx/panel.h>

#include <vector>

class CheckBox;
class Slider;
class TextBox;

namespace zentor
{

class MediaPoolChoice;
class Trunel;
class ZButton;

// The FIR table's canvas: its cache holds each point's normalized value.
class BaseGraphCanvas2 : public PointCanvas
{
public:
    static constexpr int kMargin = 40;

    BaseGraphCanvas2(wxWindow* parent, Trunel& module, ContainedGUI& reporter, int points);

    void pointChanged(int index);
    double cachedValue(int index) const { return values[size_t(index)]; }
    int plotHeight() const { return area.height; }
    // The paint's drawing into any device context: the labels and the
    // curve's segments that the update rectangle (client pixels) touches.
    void draw(wxDC& dc, const wxRect& update);

private:
    void hover(int x, int y) override;
    void dragStep(int x, int y) override;
    void onPaint(wxPaintEvent& event);
    void setPointAt(int index, int y);
    int heightAt(int index) const;

    std::vector<double> values;
};

class GraphGUI2 : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    GraphGUI2(Trunel& module, wxWindow* window, int points);
    ~GraphGUI2() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;

    BaseGraphCanvas2* canvas() const { return graph; }
    MediaPoolChoice* fileChoice() const { return file; }
    Slider* lengthSlider() const { return slider; }
    TextBox* lengthField() const { return field; }
    CheckBox* fadeBox() const { return fade; }

private:
    void onSelectFiles(wxCommandEvent& event);
    void onSlider(wxCommandEvent& event);
    void onLengthText(wxCommandEvent& event);
    void onFade(wxCommandEvent& event);
    void showLength();

    Trunel& module;
    wxFrame* frame = nullptr;
    const int points;
    BaseGraphCanvas2* graph = nullptr;
    MediaPoolChoice* file = nullptr;
    Slider* slider = nullptr;
    TextBox* field = nullptr;
    CheckBox* fade = nullptr;
    int fileId = 0;
    int selectId = 0;
    int sliderId = 0;
    int fieldId = 0;
    int fadeId = 0;
};

} // namespace zentor
