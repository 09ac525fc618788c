/*
 * Keeps an editor frame's "Sync" list in step with source and name notices, and drives MIDI learn.
 * startLearning picks an input and hooks touched parameters, touchParameter sets the target and
 * arms the input, and learnStep polls it; both of these hand a learned controller to linkLearned.
 * The input is not owned, so the frame listens to its life and sourceDestroyed drops the pointer.
 * Notices do nothing while the list is null, and status texts need a status bar.
 */
#include "gui/framework/EditorFrameBase.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/framework/EditorFrameParts.h"
#include "gui/widgets/Choice.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSource.h"

#include <wx/statusbr.h>

#include <algorithm>

namespace zentor
{

// The base class is built before the members, so the frame style is read from the constructor's
// argument and not from the stored copy of the services.
EditorFrameBase::EditorFrameBase(Trunel& module, const EditorWindowServices& services, wxWindow* parent,
                                 const wxPoint& position, const wxSize& size)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(module.getName()), position, size,
              editor_frame::frameStyle(services.frameStyle)),
      edited(module), services(services)
{
}

void EditorFrameBase::sourceAdded(SyncSource* source)
{
    // The subclass is asked about its own group only once there is a list; when it takes the
    // source, no entry is appended.
    if (sync && !ownGroupSource(source, true))
        editor_frame::appendSyncSource(*sync, edited, source);
}

void EditorFrameBase::sourceRemoved(SyncSource* source)
{
    if (!sync || ownGroupSource(source, false))
        return;
    // With groupEntriesGo false a removed group keeps its entry; sources that are not groups lose
    // theirs either way.
    if (groupEntriesGo || !dynamic_cast<TrunelGroup*>(source))
        editor_frame::removeSyncSource(*sync, source);
}

void EditorFrameBase::nameChanged(NamedObject* object, const std::string&, const std::string& newName)
{
    if (sync)
        editor_frame::renameSyncSource(*sync, object, newName);
}

wxString EditorFrameBase::statusText() const
{
    return GetStatusBar() ? GetStatusBar()->GetStatusText(0) : wxString();
}

void EditorFrameBase::showStatus(const std::string& text)
{
    // SetStatusText asserts in wxWidgets when the frame has no status bar.
    if (GetStatusBar())
        SetStatusText(wxString::FromUTF8(text), 0);
}

LearnInput chooseLearnInput(const EditorWindowServices& services)
{
    std::vector<std::pair<std::string, Trunel*>> candidates;
    for (const auto& entry : Trunel::getTrunelRegistry())
        if (auto* source = dynamic_cast<MIDIParamsSource*>(entry.second);
            source && source->isLearnable() && source->getParentGroup())
            candidates.emplace_back(entry.first, entry.second);
    // Sorting by registry key makes the order of the names independent of how the registry
    // iterates. Keys compare as text, so "10" comes before "9".
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (candidates.empty())
    {
        if (services.showError)
            services.showError(translate("You need at least a MIDI input in the patchbay") + "\n" +
                               translate(" to control a parameter from a MIDI controller"));
        return {};
    }
    int32_t advanced = SettingsDefaults::MIDICCSources_advancedCCTypes;
    Prefs::readInt(SettingsKeys::MIDICCSources_advancedCCTypes, &advanced);
    size_t chosen = 0;
    int type = 0;
    if (candidates.size() == 1)
    {
        // With one input only the encoding is asked. Cancelling here keeps type 0 and learning
        // goes on, whereas cancelling the choice among several inputs below gives no source.
        int asked = 0;
        if (advanced == 1 && services.chooseCCType &&
            services.chooseCCType(candidates[0].second->getName(), asked))
            type = asked;
    }
    else
    {
        std::vector<std::string> names;
        for (const auto& candidate : candidates)
            names.push_back(candidate.second->getName());
        int index = -1;
        int asked = 0;
        // The index starts at -1 and is checked against the list, so an answer that sets no index
        // or one out of range counts as cancelled.
        if (!services.chooseLearnSource || !services.chooseLearnSource(names, advanced == 1, index, asked) ||
            index < 0 || size_t(index) >= candidates.size())
            return {};
        chosen = size_t(index);
        type = advanced == 1 ? asked : 0;
    }
    // The input is looked up again by its key, because the pointer collected before the dialogs
    // may have gone stale while they were open. A null result passes through the cast as null.
    return {dynamic_cast<MIDIParamsSource*>(Trunel::findTrunelById(candidates[chosen].first)), type};
}

void EditorFrameBase::touchParameter(Parameter* parameter)
{
    // Touching the same parameter again neither arms the input anew nor rewrites the status line.
    if (parameter == touched)
        return;
    // The qualified call runs the base version even when a subclass overrides parameterTouched. It
    // comes before the arming below, since linkLearned reads the touched parameter.
    ParameterUpdateCallback::parameterTouched(parameter);
    if (!parameter)
    {
        if (learnSource)
            learnSource->stopLearn();
        return;
    }
    showStatus(parameter->getName());
    if (!learnSource)
        return;
    // Arming can return a controller at once; it is then linked here without waiting for
    // learnStep.
    if (Parameter* learned = editor_frame::armLearnSource(*learnSource, learnType))
        linkLearned(learned);
}

void EditorFrameBase::startLearning()
{
    learning = true;
    const LearnInput input = chooseLearnInput(services);
    learnSource = input.source;
    learnType = input.ccType;
    if (!learnSource)
    {
        toggleUp();
        learning = false;
        return;
    }
    // Listening to the input's life starts before touches are hooked and lasts until stopLearning,
    // so the raw pointer can be dropped if the input goes first.
    learnSource->addLifeListener(this);
    hookLearning(true);
}

void EditorFrameBase::stopLearning()
{
    // Touches are unhooked first so that no new target arrives during the teardown. The source
    // pointer is cleared only after touchParameter(nullptr), which needs it to stop the input.
    hookLearning(false);
    if (learnSource)
        learnSource->removeLifeListener(this);
    touchParameter(nullptr);
    learnSource = nullptr;
    learning = false;
    showStatus(std::string());
}

void EditorFrameBase::learnStep()
{
    if (!learning || !touched || !learnSource)
        return;
    Parameter* learned = nullptr;
    if (learnSource->pollLearn(&learned) && learned)
        linkLearned(learned);
}

void EditorFrameBase::linkLearned(Parameter* learned)
{
    // A refused link keeps the chosen parameter; the next poll arms again.
    std::string text;
    if (!editor_frame::linkLearned(*learnSource, learned, touched, quietLinks, learnedSeparator, text))
        return;
    // Only the target is cleared; learning stays on, so another parameter can be touched and
    // linked next.
    touchParameter(nullptr);
    showStatus(text);
}

void EditorFrameBase::sourceDestroyed()
{
    if (!learning)
        return;
    hookLearning(false);
    learnSource = nullptr;
    // The target is cleared directly because touchParameter(nullptr) would call stopLearn on the
    // input being destroyed. For the same reason the life listener is not removed here.
    touched = nullptr;
    toggleUp();
    learning = false;
    showStatus(std::string());
}

void EditorFrameBase::toggleUp()
{
    editor_frame::toggleLearnButtonBack(learn);
}

} // namespace zentor
