#pragma once
// A text kept in the patch ("Comment: "), set from its editor panel or by
// the OSC method "comment_set" with a string argument. No channels.
//
// Threads: the OSC server thread sets the text and fires its update, as an
// editor does on the GUI thread.

#include "model/Trunel.h"

namespace zentor
{

class TrunelComment : public Trunel
{
public:
    enum Parameters
    {
        ParameterComment = 0
    };
    static constexpr char kCommentSetMethod[] = "comment_set";

    TrunelComment();

    // Nothing to compute.
    void process() override {}
    // GUI thread: the comment panel.
    ContainedGUI* createGUI(wxWindow* window) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;
};

} // namespace zentor
