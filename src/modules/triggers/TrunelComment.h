#pragma once
// A text kept in the patch ("Comment: "), set from its editor panel or by
// the OSC method "comment_set" with a string argument. No channels.
//
// Threads: the text is the GUI thread's (the panel and the patch writer
// read it there); the OSC server thread hands a received text over.

#include "model/module/HandedText.h"
#include "model/module/Trunel.h"

#include <string>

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
    bool handleCommand(const std::string& command, const std::string& argument) override;

private:
    HandedText oscText;
};

} // namespace zentor
