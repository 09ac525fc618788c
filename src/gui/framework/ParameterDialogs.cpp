/*
 * Connects the parameter menus and editor windows to the concrete dialogs. Callers fetch a runner
 * through parameterDialogRunner() and call it; the base class already implements the module
 * dialogs, the rename and the range choice, and ToolkitDialogs adds the two that are pure virtual.
 * Each dialog lives on the stack for one modal call, and results are copied out before it is
 * destroyed.
 */
#include "gui/framework/ParameterDialogs.h"

#include "gui/dialogs/LockedParametersDialog.h"
#include "gui/dialogs/ParameterLinksManagementDialog.h"
#include "gui/dialogs/ParameterPropertiesDialog.h"
#include "gui/dialogs/PresetsDialogs.h"
#include "gui/dialogs/SelectRangeDialog.h"
#include "gui/widgets/EntryDialogs.h"

namespace zentor
{

namespace
{

// The program's own dialogs, each shown modally without parent.
class ToolkitDialogs : public ParameterDialogRunner
{
public:
    bool enterNumber(const std::string& message, const std::string& caption, double initial,
                     double& entered) override
    {
        SelectedDoubleEntryDialog dialog(nullptr, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                                         initial);
        // Any ending but OK leaves entered as the caller set it.
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // Text that is no number leaves the initial number, which the
        // caller takes as no change.
        entered = dialog.getValue();
        return true;
    }

    void manageParameterLinks(const ParameterLinkList& links) override
    {
        // Without links no dialog opens at all.
        if (links.empty())
            return;
        ParameterLinksManagementDialog dialog(nullptr, links);
        dialog.ShowModal();
    }
};

// The module's dialog of the kind, shown until it is closed.
template <typename Dialog> void showModalFor(wxWindow* parent, Trunel& module)
{
    // The result of ShowModal is not passed on, so callers cannot tell how the dialog was closed.
    Dialog dialog(parent, module);
    dialog.ShowModal();
}

ParameterDialogRunner* installedRunner = nullptr;

} // namespace

// A default, not a pure virtual: a runner that overrides only the two pure methods still opens
// this real dialog.
void ParameterDialogRunner::editParameterProperties(wxWindow* parent, Trunel& module)
{
    showModalFor<ParameterPropertiesDialog>(parent, module);
}

void ParameterDialogRunner::editLockedParameters(wxWindow* parent, Trunel& module)
{
    showModalFor<LockedParametersDialog>(parent, module);
}

void ParameterDialogRunner::organizePresets(wxWindow* parent, Trunel& module)
{
    showModalFor<PresetsDialog>(parent, module);
}

void ParameterDialogRunner::removePresets(wxWindow* parent, Trunel& module)
{
    showModalFor<DeletePresetsDialog>(parent, module);
}

bool ParameterDialogRunner::renameText(wxWindow* parent, const std::string& current, std::string& entered)
{
    RenameDialog dialog(parent, wxString::FromUTF8(current));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Text crosses this interface as UTF-8 in both directions, matching the FromUTF8 above.
    entered = dialog.getValue().utf8_string();
    return true;
}

bool ParameterDialogRunner::selectRange(wxWindow* parent, const std::vector<std::string>& labels, int& from,
                                        int& to)
{
    // from and to are written only after OK, so a cancelled choice keeps the caller's values.
    SelectRangeDialog dialog(parent, labels);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    from = dialog.getFrom();
    to = dialog.getTo();
    return true;
}

ParameterDialogRunner& parameterDialogRunner()
{
    // Built on the first call and kept until the program ends, so it is there again once an
    // installed runner is taken away. The returned reference is the choice at this moment; one
    // kept across setParameterDialogRunner still names the earlier runner.
    static ToolkitDialogs toolkit;
    return installedRunner ? *installedRunner : toolkit;
}

void setParameterDialogRunner(ParameterDialogRunner* runner)
{
    installedRunner = runner;
}

} // namespace zentor
