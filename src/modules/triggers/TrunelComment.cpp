#include "modules/triggers/TrunelComment.h"

#include "foundation/TextConversions.h"
#include "model/EditorHost.h"
#include "model/Parameter.h"

namespace zentor
{

TrunelComment::TrunelComment()
{
    setTypeName("Comment");
    setName("Comment");
    addText(ParameterComment, "Comment: ").control(GuiType::Textarea);
    setCapabilityFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Offline | TrunelFlags::Presets);
}

ContainedGUI* TrunelComment::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("CommentGUI", *this, window) : nullptr;
}

void TrunelComment::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.emplace_back(kCommentSetMethod);
}

bool TrunelComment::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kCommentSetMethod)
        return false;
    help = "Set the comment:\n[string]";
    return true;
}

void TrunelComment::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> parts;
    splitString(address, "/", parts);
    if (parts.empty() || parts.back() != kCommentSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    if (Parameter* comment = getParameter(ParameterComment))
    {
        setParameterText(comment, arguments[0].text);
        fireParameterUpdate(comment, true);
    }
}

} // namespace zentor
