/*
 * Keeps a comment text and carries one received over OSC to the thread that owns the parameter.
 * oscCallback puts the text into oscText and posts a command, and handleCommand takes it out again
 * and writes the parameter.
 */
#include "modules/triggers/TrunelComment.h"

#include "foundation/TextConversions.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

namespace zentor
{

namespace
{
constexpr char setCommentTextCommand[] = "SetCommentText";
}

TrunelComment::TrunelComment()
{
    setTypeName("Comment");
    setName("Comment");
    addText(ParameterComment, "Comment: ").control(GuiType::Textarea);
    setCapabilityFlags(TrunelFlags::OneSampleBlock | TrunelFlags::Offline | TrunelFlags::Presets);
}

ContainedGUI* TrunelComment::createGUI(wxWindow* window)
{
    // Without a panel factory there is no panel and the caller gets null.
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
    // Only the last part of the address is compared, so any path ending in /comment_set matches;
    // everything else goes to the base.
    if (parts.empty() || parts.back() != kCommentSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    // The command's argument stays empty because the text travels in oscText. When hand returns
    // false no command is posted.
    if (oscText.hand(arguments[0].text))
        postCommand(setCommentTextCommand, "");
}

bool TrunelComment::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != setCommentTextCommand)
        return Trunel::handleCommand(command, argument);
    std::string text;
    // Nothing left to take still counts as handled, so the command does not go on to the base.
    if (!oscText.take(text))
        return true;
    Parameter* comment = getParameter(ParameterComment);
    // An update is fired only when setParameterText returns true.
    if (comment && setParameterText(comment, text))
        fireParameterUpdate(comment, true);
    return true;
}

} // namespace zentor
