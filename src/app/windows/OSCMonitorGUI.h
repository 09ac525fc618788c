#pragma once
// "OSC Monitor": the lines of OSC traffic the monitor hands over, in three
// read-only fields ("Incoming messages", "Outgoing messages",
// "Non-processed messages"), and the switch "Enable Monitoring", which
// turns the monitor on and off (off: nothing is collected or formatted). A
// field reporting more than 500 lines is emptied before the next batch.
// Made once by the main window, hidden; the close box hides it and leaves
// monitoring as it is. GUI thread only.

#include "app/windows/OSCToolFrame.h"
#include "osc/OSCMonitor.h"

#include <string>
#include <vector>

class CheckBox;
class TextBox;

namespace zentor
{

class OSCMonitorGUI : public OSCToolFrame, public OSCMonitorWindow
{
public:
    static constexpr int enableId = 10301;

    // The monitor is not owned; the window leaves it in detach (or its
    // destructor).
    OSCMonitorGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, OSCMonitor& monitor);
    ~OSCMonitorGUI() override;

    void appendIncoming(const std::vector<std::string>& lines) override;
    void appendOutgoing(const std::vector<std::string>& lines) override;
    void appendUnmatched(const std::vector<std::string>& lines) override;
    void setMonitoringCheck(bool on) override;

    TextBox* getIncomingField() const { return incoming; }
    TextBox* getOutgoingField() const { return outgoing; }
    TextBox* getUnmatchedField() const { return unmatched; }
    CheckBox* getEnableBox() const { return enableBox; }

private:
    static void append(TextBox* field, const std::vector<std::string>& lines);
    void onEnableMonitoring(wxCommandEvent& event);

    OSCMonitor* monitor = nullptr;
    TextBox* incoming = nullptr;
    TextBox* outgoing = nullptr;
    TextBox* unmatched = nullptr;
    CheckBox* enableBox = nullptr;
};

} // namespace zentor
