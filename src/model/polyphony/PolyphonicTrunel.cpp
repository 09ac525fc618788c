/*
 * Plays copies of one group as voices and adds their outputs together. The voices list starts with
 * the group itself, the template, followed by its clones, whose parameters follow the template's
 * through links; slotCount is voiceCount plus one for that reason. In each block process lets the
 * allocator spread the notes over the slots, runs the slots in use and frees released ones that
 * have fallen silent. setVoiceCount changes voices and states under a lock that process only
 * tries, so a block during the change is silent. init must have built the states and channels
 * before process can play.
 */
#include "model/polyphony/PolyphonicTrunel.h"

#include "engine_records/DSPInfo.h"
#include "foundation/AddBlock.h"
#include "foundation/Log.h"
#include "foundation/ResidentGrowth.h"
#include "foundation/ScopedLock.h"
#include "model/groups/GroupConnector.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/polyphony/VoiceCloner.h"
#include "model/services/ProgressWindowService.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace zentor
{

namespace
{

// The notes of a module without MIDI inputs.
const MIDIEventBuffer noEvents;

// The ends are kept as UIDs and ids, not pointers, so that they can be looked up again once this
// module stands in for the group.
struct SavedLink
{
    std::string sourceUID;
    int32_t sourceId;
    std::string targetUID;
    int32_t targetId;
};

} // namespace

PolyphonicTrunel::PolyphonicTrunel(TrunelContext* context, TrunelGroup* group, unsigned count)
    : allocator(this), lock("POLY")
{
    setKeepOpenUIParameter(true);
    setContext(context);

    ParameterLinkList links;
    ParameterPool& pool = ParameterPool::instance();
    pool.getLinksOfTrunel(group, links);
    std::vector<SavedLink> saved;
    // Copied before removeTrunelLinks below takes the links away. A pair without both ends and
    // their owners cannot be described by UID and is left out.
    for (const ParameterLinkPair& pair : links)
        if (pair.producer != nullptr && pair.listener != nullptr && pair.producer->getSource() != nullptr &&
            pair.listener->getSource() != nullptr)
            saved.push_back({pair.producer->getSource()->getUID(), pair.producer->getId(),
                             pair.listener->getSource()->getUID(), pair.listener->getId()});
    pool.removeTrunelLinks(group, 1, true, false);

    setTypeId("com.zentor.PolyphonicTrunel");
    setTypeName(group->getTypeName());
    for (int32_t direction : {int32_t(ChannelDirectionInput), int32_t(ChannelDirectionOutput)})
        for (int32_t kind = ChannelKindAudio; kind <= ChannelKindFrequency; ++kind)
            setChannelCount(direction, kind, group->getChannelCount(direction, kind));
    const int32_t audioOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    // The last audio output of the group reports its activity and is not shown: a group with three
    // audio outputs gives a module with two. process reads the hidden one to free voices.
    if (audioOutputs > 1)
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, audioOutputs - 1);
    else
        logErrorLine() << "Group to polyphonise is wrong!";
    groupMIDIInputs = group->getChannelCount(ChannelDirectionInput, ChannelKindMIDI);

    slotCount = uint64_t(count) + 1;
    setEditorKind(group->getGUIType());
    Trunel::setGeometries(group->getGeometries());
    // The group has to be in the list before cloneVoices runs, since that copies the template and
    // counts it against the limits.
    voices.push_back(group);
    std::unique_ptr<ProgressWindow> progress;
    if (ProgressWindowService* service = getProgressWindowService(); service != nullptr && count > 0)
        progress =
            service->openProgress("Polyphonize", "Creating voice 0 of " + std::to_string(count), count);
    cloneVoices(count, progress.get());
    progress.reset();
    // Slots whose voice could not be made are never handed out.
    slotCount = uint64_t(voices.size());
    voiceCount = slotCount - 1;

    const std::string ownUID = group->getUID();
    // An end on the group goes to this module if isOwnFive accepts its id, otherwise to the group.
    // Other modules are found by UID. Null means the end is gone, and the link is then not
    // restored.
    auto resolve = [&](const std::string& uid, int32_t id) -> Parameter*
    {
        if (uid == ownUID)
            return isOwnFive(id) ? Trunel::getParameter(id) : group->getParameter(id);
        Trunel* module = Trunel::findTrunelById(uid);
        return module != nullptr ? module->getParameter(id) : nullptr;
    };
    for (const SavedLink& link : saved)
    {
        Parameter* producer = resolve(link.sourceUID, link.sourceId);
        Parameter* listener = resolve(link.targetUID, link.targetId);
        if (producer != nullptr && listener != nullptr)
            pool.linkParameters(producer, listener, nullptr, true);
    }

    allocator.setNoteProtection(NoteProtectionLowest);
    allocator.setVoiceStealingMode(StealingQuietest);
    allocator.setRetrigger(false);
    group->setVoice(true, getUID());
    group->setWrapped(true, getUID());
}

// The template is included, so a module with 4 voices counted in voiceCount returns 5.
void PolyphonicTrunel::getVoices(std::vector<Trunel*>& out)
{
    out.assign(voices.begin(), voices.end());
}

PolyphonicTrunel::~PolyphonicTrunel()
{
    // Works from the back, so the template outlives its clones and removeLastVoice can still take
    // their links off it.
    while (!voices.empty())
        removeLastVoice();
    allocator.freeStates();
}

// Gives the exposed parameters first, then the visible ones not yet listed, without negative ids.
// The check for duplicates keeps cloneVoices from linking a parameter twice for being both exposed
// and visible.
void PolyphonicTrunel::templateParameters(ParameterList& list)
{
    TrunelGroup* first = templateVoice();
    list.clear();
    if (first == nullptr)
        return;
    first->collectExposedParameters(list);
    ParameterList visible;
    first->collectVisibleParameters(visible);
    for (Parameter* p : visible)
        if (p != nullptr && p->getId() >= 0 && std::find(list.begin(), list.end(), p) == list.end())
            list.push_back(p);
}

namespace
{

// The modules a voice holds, itself and its groups' contents included, and
// the memory they hold as their types declare it.
struct VoiceSize
{
    uint64_t modules = 0;
    uint64_t bytes = 0;
};

// Descends through nested groups: a group holding two plain modules counts as 3 modules, each
// adding kModuleBytes and its reserved bytes.
void addSize(const Trunel& module, const VoiceCloner& cloner, VoiceSize& size)
{
    ++size.modules;
    size.bytes += PolyphonicTrunel::kModuleBytes + cloner.reservedBytesOf(module);
    if (const auto* group = dynamic_cast<const TrunelGroup*>(&module))
        for (const auto& entry : group->getChildren())
            if (entry.second != nullptr)
                addSize(*entry.second, cloner, size);
}

} // namespace

// Appends up to count clones and links them to the template. It may stop early, so callers take
// the real number from voices.size() afterwards.
void PolyphonicTrunel::cloneVoices(unsigned count, ProgressWindow* progress)
{
    TrunelGroup* first = templateVoice();
    VoiceCloner* cloner = VoiceCloner::installed();
    if (first == nullptr || count == 0)
        return;
    if (cloner == nullptr)
    {
        logErrorLine() << "PolyphonicTrunel: no voice cloner, no voices made";
        return;
    }
    // Every voice copies the group: the voices stay within the module bound
    // and the memory bound.
    VoiceSize size;
    addSize(*first, *cloner, size);
    // The tighter of the two limits decides, and the template counts towards it. At least 1 is
    // allowed, because the template exists already. If 8 voices fit, 1 exists and 10 are asked
    // for, 7 are made.
    const uint64_t most =
        std::max<uint64_t>(1, std::min(kMaxVoiceModules / size.modules, kMaxVoiceBytes / size.bytes));
    if (voices.size() + count > most)
    {
        // The values are unsigned, so the subtraction is guarded against wrapping when the limit
        // is already passed.
        const uint64_t allowed = most > voices.size() ? most - voices.size() : 0;
        logErrorLine() << "PolyphonicTrunel: " << voices.size() + count << " voices of " << size.modules
                       << " modules holding " << (size.bytes >> 10) << " KiB are more than the "
                       << kMaxVoiceModules << " modules or " << (kMaxVoiceBytes >> 20)
                       << " MiB all voices may hold; " << allowed << " more voices are made";
        count = unsigned(allowed);
        if (count == 0)
            return;
    }
    // Saved once here on the template; each clone loads it below.
    first->saveCustomColour();
    // What the voices take is measured too: a module may hold more than its
    // type declares.
    ResidentGrowthWatch watch(kMaxVoiceBytes);
    // Holds only the voices of this call, so that older voices are not linked a second time.
    std::vector<TrunelGroup*> made;
    for (unsigned i = 1; i <= count; ++i)
    {
        // Tested before each clone, so the voice that crosses the limit is kept and the next one
        // is not begun.
        if (ResidentGrowthWatch::over())
        {
            logErrorLine() << "PolyphonicTrunel: the voices took more than "
                           << (ResidentGrowthWatch::limit() >> 20) << " MiB of memory; " << (i - 1) << " of "
                           << count << " voices are made";
            break;
        }
        if (progress != nullptr)
            progress->setProgress(i, "Creating voice " + std::to_string(i) + " of " + std::to_string(count));
        TrunelGroup* voice = cloner->cloneVoice(*first, getContext());
        if (voice == nullptr)
        {
            logErrorLine() << "PolyphonicTrunel: voice " << i << " of " << count << " could not be made";
            break;
        }
        voice->loadCustomColour();
        // A new voice has no note yet, so its sinks start bypassed; setVoiceSinksProcessing turns
        // them on for a slot.
        voice->setSinksBypassed();
        voices.push_back(voice);
        made.push_back(voice);
    }
    ParameterList list;
    templateParameters(list);
    for (TrunelGroup* voice : made)
        for (Parameter* parameter : list)
        {
            const int32_t id = parameter->getId();
            // These act on one module at a time and are not copied or linked, so a clone does not
            // follow the template in them.
            if (id == BuiltinParameter::OpenUI || id == BuiltinParameter::PresetNumber ||
                id == BuiltinParameter::Mutate || id == BuiltinParameter::Randomize)
                continue;
            Parameter* follower = voice->getParameter(id);
            if (follower == nullptr)
                continue;
            // The clone first takes the template's present value, through its own owner's setter,
            // and is linked after that. Text goes across as text, other kinds as a double.
            if (parameter->getKind() == ParameterKind::Text)
                follower->getSource()->setParameterText(follower, parameter->getTextValue());
            else
            {
                double value = 0.0;
                parameter->getValue(value);
                follower->getSource()->setParameterDouble(follower, value);
            }
            parameter->getSource()->addParameterLink(id, follower);
        }
}

void PolyphonicTrunel::removeLastVoice()
{
    if (voices.empty())
        return;
    TrunelGroup* last = voices.back();
    // The links must go before the voice does, or the template's parameters would keep pointers to
    // deleted followers. The template itself follows nobody, so it skips this step.
    if (voices.size() > 1)
    {
        ParameterList list;
        templateParameters(list);
        for (Parameter* parameter : list)
            if (Parameter* follower = last->getParameter(parameter->getId()))
                parameter->getSource()->removeParameterLink(parameter->getId(), follower);
    }
    voices.pop_back();
    delete last;
}

void PolyphonicTrunel::rebuildVoiceStates()
{
    // The allocator is given the number without the template: 5 slots are passed as 4.
    allocator.rebuild(slotCount == 0 ? 0 : slotCount - 1);
    voiceMIDI.assign(size_t(slotCount), std::vector<MIDIEventBuffer>(size_t(groupMIDIInputs)));
    for (auto& lists : voiceMIDI)
        for (MIDIEventBuffer& list : lists)
            list.reserve(VoiceAllocator::kEventsPerSlot);
}

void PolyphonicTrunel::setVoiceCount(unsigned count)
{
    // Held throughout, because voices, the allocator's states and voiceMIDI must agree in size
    // before process sees them again.
    ScopedLock hold(lock);
    if (voices.empty())
        return;
    if (count < voiceCount)
        for (uint64_t i = count; i < voiceCount && voices.size() > 1; ++i)
            removeLastVoice();
    else if (count > voiceCount)
        cloneVoices(unsigned(count - voiceCount), nullptr);
    voiceCount = count;
    slotCount = uint64_t(count) + 1;
    // Slots whose voice could not be made are never handed out.
    if (slotCount > voices.size())
    {
        voiceCount = voices.size() - 1;
        slotCount = voices.size();
    }
    rebuildVoiceStates();
}

// Deletes the clones and hands the template to the caller, who then owns it. Clearing the list
// drops the pointer without deleting the group, so the destructor finds nothing left to remove.
TrunelGroup* PolyphonicTrunel::takeFirstVoice()
{
    if (voices.empty())
        return nullptr;
    while (voices.size() > 1)
        removeLastVoice();
    TrunelGroup* first = voices.front();
    voices.clear();
    slotCount = 0;
    voiceCount = 0;
    first->setVoice(false, std::string());
    first->setWrapped(false, std::string());
    allocator.freeStates();
    voiceMIDI.clear();
    return first;
}

int32_t PolyphonicTrunel::chooseVoiceToSteal(int32_t note, float detune)
{
    const DSPInfo* info = getDSPInfo();
    // Without DSP settings the Nyquist frequency is passed as 0.
    return allocator.chooseVoiceToSteal(note, detune, int64_t(getCurrentStamp()),
                                        info != nullptr ? info->nyquistFloat : 0.0f);
}

void PolyphonicTrunel::setVoiceSinksProcessing(int32_t slot)
{
    // Slots and voices share their index, and a slot outside the list is ignored.
    if (slot >= 0 && size_t(slot) < voices.size())
        voices[size_t(slot)]->setSinksProcessing();
}

bool PolyphonicTrunel::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    rebuildVoiceStates();
    if (!createChannels())
        return false;
    // Must follow createChannels, which makes the output lists that are given room here.
    reserveMIDIOutputs();
    if (TrunelGroup* first = templateVoice())
        nameChannelsAfter(*first);
    return true;
}

void PolyphonicTrunel::reserveMIDIOutputs()
{
    // process fills these lists only up to their capacity, so this sets how many events of all
    // voices together one block can carry.
    for (int32_t i = 0; i < getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
        getMIDIOut(i).reserve(VoiceAllocator::kEventsPerSlot);
}

void PolyphonicTrunel::process()
{
    ScopedLock hold(lock, ScopedLock::Try);
    const int32_t audioOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    const uint32_t frames = getDSPInfo()->blockSize;
    if (!hold.isTaken())
    {
        for (int32_t i = 0; i < audioOutputs; ++i)
            std::memset(getSampleOut(i), 0, sizeof(float) * frames);
        return;
    }
    // Looked at under the lock: a voice count change rebuilds the states.
    if (!allocator.hasStates())
        return;
    const bool hasMIDI = getChannelCount(ChannelDirectionInput, ChannelKindMIDI) > 0;
    // Four at a time works only if the frames divide evenly: 256 qualifies, 250 does not.
    const bool fourAtATime = getDSPInfo()->vectorFlags[1] && frames % 4 == 0;
    const DSPInfo* info = getDSPInfo();
    // Must run before the voices, which read their notes from the slot states filled here.
    allocator.dispatch(hasMIDI ? getMIDIIn(0) : noEvents, int64_t(getCurrentStamp()), info->nyquistFloat);

    // The voices add to these buffers, so they have to start empty in each block.
    clearBuffers(ChannelDirectionOutput, ChannelKindAudio);
    clearBuffers(ChannelDirectionOutput, ChannelKindMIDI);
    const int32_t midiOutputs = getChannelCount(ChannelDirectionOutput, ChannelKindMIDI);
    const size_t slots = std::min<size_t>(allocator.getSlotCount(), voices.size());
    for (size_t h = 0; h < slots; ++h)
    {
        if (!allocator.runsSlot(h))
            continue;
        TrunelGroup* voice = voices[h];
        VoiceState& state = allocator.state(h);
        GroupConnector* input = voice->getInputConnector();
        GroupConnector* output = voice->getOutputConnector();
        std::vector<MIDIEventBuffer>& midi = voiceMIDI[h];
        // The notes of the slot go to the voice's first MIDI input only.
        if (!midi.empty())
            midi[0].assign(state.events.begin(), state.events.end());
        if (input != nullptr)
            input->feedBlock(getSampleInputs(), midi.empty() ? nullptr : midi.data(), nullptr, nullptr);
        if (output == nullptr)
            continue;
        output->gatherInputs(getCurrentStamp(), false);
        const int32_t voiceAudio = output->getChannelCount(ChannelDirectionInput, ChannelKindAudio);
        // Limited to the module's outputs, so the voice's extra activity output is not mixed into
        // the sound.
        const int32_t summed = std::min(audioOutputs, voiceAudio);
        for (int32_t i = 0; i < summed; ++i)
            addBlock(getSampleOut(i), output->getSampleIn(i), frames, fourAtATime);
        const int32_t voiceMIDIOut =
            std::min(midiOutputs, output->getChannelCount(ChannelDirectionInput, ChannelKindMIDI));
        for (int32_t i = 0; i < voiceMIDIOut; ++i)
        {
            const MIDIEventBuffer& from = output->getMIDIIn(i);
            MIDIEventBuffer& to = getMIDIOut(i);
            // The room reserved by init, never more.
            const size_t room = to.capacity() - to.size();
            // With room for 10 and 14 events waiting, 10 are appended and 4 counted as dropped.
            // Voices with lower slots are served first.
            const size_t taken = std::min(room, from.size());
            to.insert(to.end(), from.begin(), from.begin() + std::ptrdiff_t(taken));
            droppedOutputEvents.fetch_add(from.size() - taken, std::memory_order_relaxed);
        }
        // The activity output is read only when the voice has one.
        if (state.status == VoiceReleased && voiceAudio > audioOutputs && frames > 0)
        {
            const float last = output->getSampleIn(audioOutputs)[frames - 1];
            // The last frame decides. NaN counts as silence too, since it would not compare equal
            // to 0 and the slot would stay taken.
            if (last == 0.0f || std::isnan(last))
            {
                allocator.freeSlot(int32_t(h));
                voice->setSinksBypassed();
            }
        }
        // Done after the audio, the MIDI and the activity value have been read from the connector.
        output->resetGatheredInputs();
    }
}

} // namespace zentor
