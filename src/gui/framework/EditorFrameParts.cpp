/*
 * Free functions that build and maintain the bars of an editor frame and carry out single steps of
 * MIDI learn, keeping no state of their own. In the "Sync" list entry 0 is "None" and later
 * entries carry an unowned SyncSource pointer as client data. fillSyncEntries sets up that order;
 * renaming, removal and display then find entries through syncEntryOf, which compares ids.
 * followChosenSync goes the other way, from the selected entry to the module.
 */
#include "gui/framework/EditorFrameParts.h"

#include "engine_records/TrunelContext.h"
#include "foundation/NamedObject.h"
#include "foundation/Translation.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/sync/SyncSource.h"
#include "model/sync/SyncSourceManager.h"

#include <wx/frame.h>
#include <wx/sizer.h>

namespace zentor::editor_frame
{

long frameStyle(long programStyle)
{
    // The maximise bit is cleared from whichever style was picked, so a program style that
    // contains it loses it too.
    return (programStyle ? programStyle : long(wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW)) &
           ~long(wxMAXIMIZE_BOX);
}

void fitBar(wxWindow* bar)
{
    // The old least size is lifted and the cached best size dropped before the sizer is asked,
    // otherwise the starting size could still hold the bar. The bar must already have a sizer.
    bar->SetMinSize(wxDefaultSize);
    bar->InvalidateBestSize();
    bar->SetMinSize(bar->GetSizer()->GetMinSize());
    bar->Fit();
}

int intValue(Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

int syncEntryOf(const Choice& list, const SyncSource& source)
{
    // Entry 0 is skipped because it has no source. The cast is valid only because entries are
    // stored as SyncSource pointers; storing a pointer to a derived type could give a different
    // address.
    for (unsigned i = 1; i < list.GetCount(); ++i)
        if (auto* entry = static_cast<SyncSource*>(list.GetClientData(i));
            entry && entry->getUID() == source.getUID())
            return int(i);
    return -1;
}

Choice* addModeList(ZToolBar& bar, int listId, Trunel& module, ControlListener* listener)
{
    bar.addSpace(2, false);
    bar.addWindow(new StaticText(&bar, wxID_ANY, wxString::FromUTF8(translate("Mode"))));
    auto* list = new Choice(&bar, listId, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    list->setControlListener(listener);
    Parameter* own = module.getParameter(BuiltinParameter::Mode);
    if (own)
        for (const std::string& choice : own->getChoices())
            list->Append(wxString::FromUTF8(choice));
    // The mode's value is used directly as the entry's index, so the entries must stay in the
    // order of getChoices.
    list->SetSelection(intValue(own));
    bar.addControl(list);
    return list;
}

Choice* addSyncList(ZToolBar& bar, int labelId, int listId, int width, StaticText*& label)
{
    bar.addSpace(2, false);
    // The caption goes back to the caller through the reference. Unlike the "Mode" list, this one
    // gets neither entries nor a listener here.
    label = new StaticText(&bar, labelId, wxString::FromUTF8(translate("Sync")));
    bar.addWindow(label);
    auto* list = new Choice(&bar, listId, wxDefaultPosition, wxSize(width, -1), 0, nullptr);
    bar.addControl(list);
    return list;
}

int fillSyncEntries(Choice& list, Trunel& module)
{
    // "None" has to go in first, as the other functions take index 0 to mean no source.
    list.Append(wxString::FromUTF8(translate("None")));
    std::vector<SyncSource*> sources;
    if (TrunelContext* context = module.getContext())
        if (SyncSourceManager* manager = context->getSyncSourceManager())
            manager->getSources(sources);
    const SyncSource* followed = module.SyncListener::getSource();
    int selection = -1;
    for (SyncSource* source : sources)
    {
        const int appended = appendSyncSource(list, module, source);
        // With "None", A and B in the list and B followed, the result is 2. It stays -1 when
        // nothing is followed, and also when the followed source gets no entry, since
        // appendSyncSource then returns -1.
        if (followed && followed->getUID() == source->getUID())
            selection = appended;
    }
    return selection;
}

int appendSyncSource(Choice& list, const Trunel& module, SyncSource* source)
{
    // A module is not offered itself as a source.
    if (source->getUID() == module.getUID())
        return -1;
    if (dynamic_cast<TrunelGroup*>(source) == nullptr)
        return list.Append(wxString::FromUTF8(source->getName()), static_cast<void*>(source));
    // Only the group that directly holds the module gets an entry; a module without a parent group
    // gets no group entry.
    if (const TrunelGroup* parentGroup = module.getParentGroup();
        parentGroup && source->getUID() == parentGroup->getUID())
        return list.Append(wxString::FromUTF8(translate("Same as group")), static_cast<void*>(source));
    return -1;
}

void removeSyncSource(Choice& list, SyncSource* source)
{
    const int entry = syncEntryOf(list, *source);
    // A source without an entry leaves the list and its selection as they are.
    if (entry >= 0)
    {
        list.Delete(unsigned(entry));
        list.SetSelection(0);
    }
}

void renameSyncSource(Choice& list, NamedObject* object, const std::string& name)
{
    auto* source = dynamic_cast<SyncSource*>(object);
    // Groups are skipped because their entry reads "Same as group" whatever the group is called.
    if (!source || dynamic_cast<TrunelGroup*>(object))
        return;
    const int entry = syncEntryOf(list, *source);
    if (entry < 0)
        return;
    // The selection is read before the text is replaced, since replacing it may lose the choice.
    const bool chosen = list.GetSelection() == entry;
    list.SetString(unsigned(entry), wxString::FromUTF8(name));
    if (chosen)
        list.SetSelection(entry);
}

void showFollowedSync(Choice& list, Trunel& module)
{
    const SyncSource* followed = module.SyncListener::getSource();
    // Following nothing gives entry 0. A followed source that is not in the list gives -1, and the
    // selection then stays as it is.
    const int entry = followed ? syncEntryOf(list, *followed) : 0;
    if (entry >= 0 && list.GetSelection() != entry)
        list.SetSelection(entry);
}

void listenToSources(Trunel& module, SyncSourceListener* sources, NameChangeListener* names, bool on)
{
    if (TrunelContext* context = module.getContext())
        if (SyncSourceManager* manager = context->getSyncSourceManager())
        {
            if (on)
                manager->addSourceListener(sources);
            else
                manager->removeSourceListener(sources);
        }
    if (on)
        NameChangeBroadcaster::instance().addListener(names);
    else if (NameChangeBroadcaster::exists())
        NameChangeBroadcaster::instance().removeListener(names);
}

bool linkLearned(MIDIParamsSource& source, Parameter* learned, Parameter* touched, bool quiet,
                 const std::string& separator, std::string& status)
{
    // The input stops learning only after the pool accepts the link; on refusal it is left running
    // and the status text unchanged. With separator ": ", a target "Cutoff" and a controller
    // "Wheel" give "Cutoff: Wheel".
    if (!ParameterPool::instance().linkParameters(learned, touched, nullptr, quiet))
        return false;
    source.stopLearn();
    status = touched->getName() + separator + learned->getName();
    return true;
}

Parameter* armLearnSource(MIDIParamsSource& source, int ccType)
{
    // The encoding applies to MIDICCSource inputs only and is set before the poll, so that the
    // poll already works with it.
    if (auto* cc = dynamic_cast<MIDICCSource*>(&source))
        cc->setLearnCCType(ccType);
    Parameter* learned = nullptr;
    return source.pollLearn(&learned) ? learned : nullptr;
}

void followChosenSync(const Choice& list, Trunel& module)
{
    const int selection = list.GetSelection();
    // Both "None" (0) and no selection (-1) end as a null source, which clears what the module
    // follows.
    auto* source =
        selection > 0 ? static_cast<SyncSource*>(list.GetClientData(unsigned(selection))) : nullptr;
    module.SyncListener::setSource(source);
    if (source)
        source->addListener(&module);
    if (TrunelContext* context = module.getContext())
        context->pushEvent(0, nullptr);
}

void renameModule(wxWindow* parent, Trunel& module)
{
    RenameDialog dialog(parent, wxString::FromUTF8(module.getName()));
    if (dialog.ShowModal() == wxID_OK)
        module.setName(dialog.getValue().utf8_string());
}

void toggleLearnButtonBack(ZToggleButton* learn)
{
    if (!learn)
        return;
    // The click has already flipped the button, so flipping it once more restores the look it had
    // before.
    if (learn->isDown())
        learn->release();
    else
        learn->press();
}

} // namespace zentor::editor_frame
