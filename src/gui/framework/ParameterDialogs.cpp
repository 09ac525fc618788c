#include "gui/framework/ParameterDialogs.h"

#include "foundation/TextConversions.h"

#include <wx/textdlg.h>

namespace zentor
{

namespace
{

// The number dialog is the toolkit's text entry dialog; the links dialog
// belongs to the parameter windows, which install a runner of their own.
class ToolkitDialogs : public ParameterDialogRunner
{
public:
    bool enterNumber(const std::string& message, const std::string& caption, double initial,
                     double& entered) override
    {
        wxTextEntryDialog dialog(nullptr, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                                 wxString::FromUTF8(doubleToString(initial)));
        dialog.SetTextValidator(wxFILTER_NONE);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        return ZStringToDouble(std::string(dialog.GetValue().utf8_str()), &entered);
    }

    void manageParameterLinks(const ParameterLinkList&) override {}
};

ParameterDialogRunner* installedRunner = nullptr;

} // namespace

ParameterDialogRunner& parameterDialogRunner()
{
    static ToolkitDialogs toolkit;
    return installedRunner ? *installedRunner : toolkit;
}

void setParameterDialogRunner(ParameterDialogRunner* runner)
{
    installedRunner = runner;
}

} // namespace zentor
