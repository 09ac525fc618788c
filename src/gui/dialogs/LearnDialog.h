#pragma once
// Links one parameter to a controller of a MIDI source by waiting for the
// user to move it: while shown, a 50 ms timer polls the source (the first
// poll arms it); the first controller the source records is linked to the
// target through the parameter pool, the source is disarmed and the dialog
// ends. Only a link made is told through inform; a refused one leaves the
// pool's own box as the only message. For a controller-change source the
// encoding choice is kept per source name, as the choice dialogs keep it.
//
// Instance events run inside the modal loop: the dialog listens for the
// source's end and finds its target again by module unique id and
// parameter id at every poll; either going ends the dialog as Cancel with
// no link. GUI thread only.

#include "gui/widgets/ModalDialog.h"
#include "model/midi/MIDIParamsSource.h"

#include <wx/timer.h>

#include <functional>
#include <string>

class Choice;

namespace zentor
{

class Parameter;

class LearnDialog : public ModalDialog, public MIDIParamsSourceLifeListener
{
public:
    static constexpr int kCCTypeChoiceId = 30000;
    static constexpr int kPollMs = 50;

    using Inform = std::function<void(const std::string& text)>;

    LearnDialog(wxWindow* parent, Parameter& target, MIDIParamsSource& source, Inform inform);
    ~LearnDialog() override;

    int ShowModal() override;

    // One poll of the source, what the timer runs.
    void poll();
    // Whether the dialog ended (learned, cancelled or lost its source or
    // target), and with which result.
    bool hasEnded() const { return ended; }
    int endResult() const { return result; }

    void sourceDestroyed() override;

private:
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onCCType(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);

    void cancel();
    void end(int code);
    Parameter* findTarget() const;
    MIDICCSource* ccSource() const;

    bool learned = false;
    bool ended = false;
    int result = 0;
    std::string targetModule;
    // The id alone may be the next patch's module.
    uint64_t targetSerial = 0;
    int32_t targetId = -1;
    std::string targetName;
    MIDIParamsSource* source = nullptr;
    Choice* typeChoice = nullptr;
    Inform inform;
    wxTimer timer;

    wxDECLARE_EVENT_TABLE();
};

} // namespace zentor
