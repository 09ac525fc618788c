/*
 * Builds the monitor window's fields and checkbox and carries data both ways between them and the
 * monitor. Batches of lines come in through the three append overrides, which share one static
 * helper that empties an overfull field and then writes; the user's switch goes out through
 * onEnableMonitoring. The window joins the monitor in its constructor, and the callback given to
 * attach takes it out again and clears the pointer.
 */
#include "app/windows/OSCMonitorGUI.h"

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/TextBox.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace zentor
{

namespace
{

wxString monitorTr(const char* english)
{
    return wxString::FromUTF8(translate(english));
}

} // namespace

OSCMonitorGUI::OSCMonitorGUI(wxWindow* parent, const wxPoint& position, const wxSize& size,
                             OSCMonitor& monitor)
    : OSCToolFrame(parent, "OSC Monitor", position, size, ApplicationState::toolFrameStyle(),
                   "OSCMonitorGUI"),
      monitor(&monitor)
{
    auto* panel = makeSkinnedPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto field = [&](const char* title)
    {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, monitorTr(title));
        // The text's parent is the static box, as wxWidgets wants for controls inside a static box
        // sizer.
        auto* text = new TextBox(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(300, 160), wxTE_READONLY | wxTE_MULTILINE | wxTE_RICH);
        box->Add(text, 1, wxEXPAND);
        column->Add(box, 1, wxEXPAND | wxALL, 5);
        return text;
    };
    incoming = field("Incoming messages");
    outgoing = field("Outgoing messages");
    unmatched = field("Non-processed messages");
    enableBox = new CheckBox(panel, enableId, monitorTr("Enable Monitoring"));
    enableBox->SetValue(monitor.isEnabled());
    column->Add(enableBox, 1, wxALL, 5);
    panel->SetSizer(column);

    attach(
        [this]
        {
            this->monitor->removeWindow(this);
            this->monitor = nullptr;
        });
    // Joins only after the controls exist, since the append methods and setMonitoringCheck use
    // their pointers without a check.
    monitor.addWindow(this);
    Bind(wxEVT_CHECKBOX, &OSCMonitorGUI::onEnableMonitoring, this, enableId);
}

OSCMonitorGUI::~OSCMonitorGUI()
{
    // Has to run here, while this class's members still live: the callback passes this window to
    // the monitor. It does nothing when the window was detached before.
    detach();
}

void OSCMonitorGUI::append(TextBox* field, const std::vector<std::string>& lines)
{
    // Counted before the batch is added, so the limit can be passed by one batch: a field at
    // exactly the limit keeps its text, one line more and it is emptied first.
    if (size_t(field->GetNumberOfLines()) > OSCMonitorField::kClearAbove)
        field->Clear();
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    field->AppendText(wxString::FromUTF8(text));
}

void OSCMonitorGUI::appendIncoming(const std::vector<std::string>& lines)
{
    append(incoming, lines);
}

void OSCMonitorGUI::appendOutgoing(const std::vector<std::string>& lines)
{
    append(outgoing, lines);
}

void OSCMonitorGUI::appendUnmatched(const std::vector<std::string>& lines)
{
    append(unmatched, lines);
}

void OSCMonitorGUI::setMonitoringCheck(bool on)
{
    enableBox->SetValue(on);
}

void OSCMonitorGUI::onEnableMonitoring(wxCommandEvent&)
{
    // The pointer is null after detach.
    if (monitor)
        monitor->setEnabled(enableBox->GetValue(), this);
}

} // namespace zentor
