#pragma once
// The menu handlers' dialogs on the toolkit: the polyphony and exported
// parameters dialogs, the colour dialog, the question box, a group-file
// chooser, the MIDI device choice and the learn dialog. GUI thread.

#include "canvas/menus/MenuServices.h"

class wxWindow;

namespace zentor::canvas
{

class WxCanvasDialogs : public CanvasDialogs
{
public:
    // parent: the window the dialogs open on (not owned).
    explicit WxCanvasDialogs(wxWindow* parent) : parent(parent) {}

    int runPolyphony(Trunel& module, PolyphonySettings& settings) override;
    void runVirtualParameters(TrunelGroup& group) override;
    int runControllerChoice(const std::vector<std::string>& names, int& chosen) override;
    void runLearn(Parameter& parameter, MIDIParamsSource& source) override;
    bool chooseColour(const ByteColour& start, ByteColour& chosen) override;
    bool askYesNo(const std::string& title, const std::string& question) override;
    bool chooseGroupFile(const std::string& defaultName, std::string& path) override;

private:
    wxWindow* parent;
};

} // namespace zentor::canvas
