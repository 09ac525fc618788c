#pragma once
// The contract between a module editor window and the panel inside it. A
// panel derives from wxPanel first and ContainedGUI second; the window feeds
// it parameter changes, idle calls and string commands, and deletes it.
// GUI thread only.

#include <cstdint>
#include <set>
#include <string>

class wxFrame;

namespace zentor
{

class Parameter;
class ParameterSource;
class ParameterUpdateCallback;

class ContainedGUI
{
public:
    virtual ~ContainedGUI() = default;

    // Brings the controls of these parameters up to date; ids in ascending
    // order. Called by the window's GUI idle handler.
    virtual void refreshParameters(const std::set<int32_t>& parameterIds);
    // Set while MIDI learn runs in the window, null otherwise; not owned.
    virtual void setParameterUpdateCallback(ParameterUpdateCallback* callback);
    // After the panel changed a parameter for the user: tells the learn
    // callback (automatable parameters only), then always fires the
    // parameter's update so that linked parameters follow.
    virtual void reportParameterChange(ParameterSource* owner, Parameter* parameter);
    virtual void moduleNameChanged(const std::string& name);
    // The panel's share of the window's GUI idle call.
    virtual void idle(double elapsedMs);
    // The window was shown or hidden (closed by any means, or about to be
    // destroyed while the module lives).
    virtual void windowShown(bool shown);
    // A module command less its "CONTAINED_" prefix; true when handled.
    virtual bool handleCommand(const std::string& command, const std::string& argument);
    // For controls that work on a normalized position: sets the value that
    // the position stands for on the parameter itself, shows
    // "<name>: <display value>" in field 0 of the window's status bar (when a
    // window is given) and reports the change.
    virtual void setParameterFromControl(ParameterSource* owner, Parameter* parameter, double position,
                                         wxFrame* window);

    ParameterUpdateCallback* getParameterUpdateCallback() const { return updateCallback; }

private:
    ParameterUpdateCallback* updateCallback = nullptr;
};

} // namespace zentor
