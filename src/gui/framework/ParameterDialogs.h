#pragma once
// The dialogs that the parameter context menu of a control opens, behind one
// seam so that tests script the user's answers. The toolkit-backed runner
// answers unless another is installed. GUI thread only; every dialog is
// modal and without parent.

#include "model/parameters/ParameterSource.h"

#include <string>
#include <vector>

class wxWindow;

namespace zentor
{
class Trunel;

class ParameterDialogRunner
{
public:
    virtual ~ParameterDialogRunner() = default;
    // "Set value": a number entry dialog with the message, the caption and
    // the initial number preselected. True and the number when it ended
    // with OK; a text that is no number gives the initial number back.
    virtual bool enterNumber(const std::string& message, const std::string& caption, double initial,
                             double& entered) = 0;
    // "Manage parameter links" for the links of one parameter.
    virtual void manageParameterLinks(const ParameterLinkList& links) = 0;
    // The editor window's "Params", "Lock", "Organize" and "Remove multiple"
    // for its module, modal over the window; by default the program's own
    // dialogs.
    virtual void editParameterProperties(wxWindow* parent, Trunel& module);
    virtual void editLockedParameters(wxWindow* parent, Trunel& module);
    virtual void organizePresets(wxWindow* parent, Trunel& module);
    virtual void removePresets(wxWindow* parent, Trunel& module);
    // The rename dialog over the parent with the current text preselected:
    // true and the entered text after OK.
    virtual bool renameText(wxWindow* parent, const std::string& current, std::string& entered);
    // "Select Range" over the parent, From at the first label and To at the
    // last: true and the two chosen indexes after OK.
    virtual bool selectRange(wxWindow* parent, const std::vector<std::string>& labels, int& from, int& to);
};

// The installed runner, else the toolkit's.
ParameterDialogRunner& parameterDialogRunner();
// Installs a runner (not owned); null goes back to the toolkit's.
void setParameterDialogRunner(ParameterDialogRunner* runner);

} // namespace zentor
