/*
 * Runs a modal wait in which a timer keeps asking a MIDI source for a moved controller until one
 * turns up, the user gives up, or the source or target disappears. Whatever the cause, control
 * reaches end(), which records the first result and lets later calls pass without effect. The
 * source pointer is shared by the timer, the type choice and the destructor; it turns null once
 * the source reports its end, so the code tests it before use.
 */
#include "gui/dialogs/LearnDialog.h"

#include "foundation/Translation.h"
#include "gui/dialogs/CCChoiceDialogs.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelSerial.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace zentor
{

namespace
{

wxString learnTr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

} // namespace

wxBEGIN_EVENT_TABLE(LearnDialog, ModalDialog) EVT_BUTTON(wxID_CANCEL, LearnDialog::onCancel)
    EVT_CLOSE(LearnDialog::onClose) EVT_CHOICE(LearnDialog::kCCTypeChoiceId, LearnDialog::onCCType)
        EVT_TIMER(wxID_ANY, LearnDialog::onTimer) wxEND_EVENT_TABLE()

            LearnDialog::LearnDialog(wxWindow* parent, Parameter& target, MIDIParamsSource& source,
                                     Inform inform)
    : ModalDialog(parent, wxID_ANY, learnTr("Learning parameter..."), wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      targetId(target.getId()), targetName(target.getName()), source(&source), inform(std::move(inform)),
      timer(this)
{
    // The target is remembered by ids instead of by pointer, so that findTarget() can notice when
    // it has gone.
    if (ParameterSource* owner = target.getSource())
        targetModule = owner->getUID();
    if (auto* module = dynamic_cast<Trunel*>(target.getSource()))
        targetSerial = serialOf(*module);
    source.addLifeListener(this);

    auto* main = new wxFlexGridSizer(1, 5, 5);
    main->AddGrowableCol(0);
    main->AddGrowableRow(0);
    const wxString text = learnTr("Learning parameter: ") + wxString::FromUTF8(targetName) + "\n\n" +
                          learnTr("Use the slider/knob/button on your MIDI controller") + "\n" +
                          learnTr("that will control the parameter");
    // The text keeps a margin from the dialog's edges.
    main->Add(new StaticText(this, wxID_ANY, text), 1, wxLEFT | wxRIGHT | wxTOP, 15);

    auto* pair = new wxFlexGridSizer(2, 5, 5);
    MIDICCSource* cc = ccSource();
    if (cc)
        cc->setLearnCCType(0);
    typeChoice = new Choice(this, kCCTypeChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    pair->Add(new StaticText(this, wxID_ANY, learnTr("CC Type")), 1, wxALL, 5);
    typeChoice->Append(ccTypeItems());
    if (cc)
    {
        // The remembered type goes to both the choice and the source, so the source learns with
        // the type on display.
        const int type = readRememberedCCType(source.getName());
        typeChoice->SetSelection(type);
        cc->setLearnCCType(type);
    }
    pair->Add(typeChoice, 1, wxALL, 5);
    main->Add(pair, 1, wxALL, 5);
    main->Add(new wxStaticLine(this, wxID_ANY), 1, wxEXPAND);
    main->Add(new wxButton(this, wxID_CANCEL, learnTr("Cancel")), 1, wxALIGN_CENTER | wxALL, 5);
    SetSizerAndFit(main);
}

LearnDialog::~LearnDialog()
{
    timer.Stop();
    // A live source must drop the listener here, or it would later call into a destroyed dialog.
    if (source)
    {
        source->stopLearn();
        source->removeLifeListener(this);
    }
}

int LearnDialog::ShowModal()
{
    // The source may end between construction and this call; a modal loop entered then would wait
    // for an end that has already happened.
    if (ended)
        return result;
    timer.Start(kPollMs);
    const int code = ModalDialog::ShowModal();
    timer.Stop();
    return code;
}

// Null for a source of another kind and also after the source has gone, since dynamic_cast of a
// null pointer gives null.
MIDICCSource* LearnDialog::ccSource() const
{
    return dynamic_cast<MIDICCSource*>(source);
}

Parameter* LearnDialog::findTarget() const
{
    Trunel* module = findTrunelBySerial(targetModule, targetSerial);
    return module ? module->getParameter(targetId) : nullptr;
}

void LearnDialog::poll()
{
    if (learned || ended)
        return;
    if (!source)
    {
        end(wxID_CANCEL);
        return;
    }
    Parameter* target = findTarget();
    if (!target)
    {
        cancel();
        return;
    }
    Parameter* caught = nullptr;
    if (!source->pollLearn(&caught))
        return;
    // Set before linking, because a message box opened by linkParameters would run its own event
    // loop and let the timer fire again; that nested poll then returns at once.
    learned = true;
    const bool linked = caught && ParameterPool::instance().linkParameters(caught, target, nullptr, false);
    // Tested again, as the source may have ended while linkParameters ran.
    if (source)
        source->stopLearn();
    end(wxID_OK);
    if (linked && inform)
        inform("MIDI Learn\n" + translate("Parameter ") + targetName + translate(" controlled by ") +
               caught->getName());
}

void LearnDialog::cancel()
{
    if (source)
        source->stopLearn();
    end(wxID_CANCEL);
}

void LearnDialog::end(int code)
{
    timer.Stop();
    if (ended)
        return;
    ended = true;
    result = code;
    // EndModal needs a running modal loop; a dialog driven through poll() without one stores the
    // code and hides.
    if (IsModal())
        EndModal(code);
    else
    {
        SetReturnCode(code);
        Hide();
    }
}

void LearnDialog::sourceDestroyed()
{
    // Cleared so that the destructor makes no calls on the dying source.
    source = nullptr;
    end(wxID_CANCEL);
}

void LearnDialog::onCancel(wxCommandEvent&)
{
    cancel();
}

void LearnDialog::onClose(wxCloseEvent&)
{
    cancel();
}

void LearnDialog::onCCType(wxCommandEvent&)
{
    MIDICCSource* cc = ccSource();
    const int type = typeChoice->GetSelection();
    if (!cc || type < 0 || type >= kCCTypeCount)
        return;
    writeRememberedCCType(source->getName(), type);
    cc->setLearnCCType(type);
}

void LearnDialog::onTimer(wxTimerEvent&)
{
    poll();
}

} // namespace zentor
