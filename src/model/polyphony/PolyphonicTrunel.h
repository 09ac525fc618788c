#pragma once
// A group played as a polyphonic instrument: several copies of it run side
// by side, one note per voice. Voice 0 is the wrapped group itself (the
// template, which the user edits); the others are clones whose parameters
// follow the template's. There is one voice slot more than the voice count,
// so a stolen voice can finish its release.
//
// The group's last audio output is its activity output: non-zero while a
// voice sounds, exactly 0 once it is silent. The module does not expose it.
//
// The lock "POLY" guards the voices and their states: the GUI thread holds
// it while the voice count changes, processing only tries it and renders a
// silent block when it is busy.

#include "foundation/Mutex.h"
#include "model/groups/GroupWrapperTrunel.h"
#include "model/polyphony/PolyphonicModule.h"
#include "model/polyphony/VoiceAllocator.h"

#include <atomic>
#include <vector>

namespace zentor
{

class ProgressWindow;
class TrunelGroup;

class PolyphonicTrunel : public GroupWrapperTrunel, public PolyphonicModule, private VoiceSinkControl
{
public:
    PolyphonicTrunel(TrunelContext* context, TrunelGroup* group, unsigned voices);
    ~PolyphonicTrunel() override;

    uint64_t getVoiceCount() const override { return voiceCount; }
    uint64_t getSlotCount() const { return slotCount; }
    // GUI thread: clones or deletes voices under the lock; every slot becomes free.
    void setVoiceCount(unsigned count);
    // The most modules all voices together may hold (each voice is a copy
    // of the whole group); more voices than fit are not made.
    static constexpr uint64_t kMaxVoiceModules = 16384;
    // The same for the memory the voices hold: each module counted as an
    // ordinary module's kModuleBytes and what its type reserves beyond
    // that (VoiceCloner::reservedBytesOf).
    static constexpr uint64_t kModuleBytes = uint64_t(16) << 10;
    static constexpr uint64_t kMaxVoiceBytes = uint64_t(1) << 30;
    const std::vector<TrunelGroup*>& getVoices() const { return voices; }
    void getVoices(std::vector<Trunel*>& out) override;
    // Undoes the polyphony: the template group, now owned by the caller.
    TrunelGroup* takeFirstVoice();

    int32_t getNoteProtection() const { return allocator.getNoteProtection(); }
    void setNoteProtection(int32_t value) { allocator.setNoteProtection(value); }
    int32_t getVoiceAllocationMode() const override { return allocator.getNoteProtection(); }
    int32_t getVoiceStealingMode() const override { return allocator.getVoiceStealingMode(); }
    void setVoiceAllocationMode(int32_t mode) override { setNoteProtection(mode); }
    void setVoiceStealingMode(int32_t value) override { allocator.setVoiceStealingMode(value); }
    bool getRetrigger() const override { return allocator.getRetrigger(); }
    void setRetrigger(bool on) override { allocator.setRetrigger(on); }
    int32_t chooseVoiceToSteal(int32_t note, float detune);

    const VoiceAllocator& getAllocator() const { return allocator; }
    // Any thread: MIDI events dropped since the last call because a block
    // carried more than a voice's input or the module's output holds
    // (VoiceAllocator::kEventsPerSlot each).
    uint64_t takeDroppedMIDIEvents()
    {
        return allocator.takeDroppedEvents() + droppedOutputEvents.exchange(0, std::memory_order_relaxed);
    }
    Mutex& getLock() { return lock; }

    // Rebuilds the voice states and the channels, named after the template's.
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    // Processing thread: hands the notes out and runs the sounding voices.
    // Only tries the lock; while it is busy the audio outputs are silent.
    void process() override;

    // The forwarding of the base reaches the template voice; start, stop,
    // parent and offline changes reach every voice.

    // Without the links that make the voices follow the template.
    void getParameterLinks(ParameterLinkList& list) const override;
    // The module, then the template's voice owner and wrapper ids.
    void setUID(const std::string& uid) override;
    // The module, then each voice while every result so far is true.
    bool resetDSPInfo(DSPInfo* dspInfo) override;

protected:
    TrunelGroup* forwardedGroup() const override { return templateVoice(); }
    TrunelGroup* runningGroup(size_t index) const override;
    // The own five and the group's SetAsCurrent.
    bool isOwnUpdateId(int32_t id) const override;
    // With no voice left the module has no editor to show.
    bool hasEditorWithoutGroup() const override { return false; }

private:
    void setVoiceSinksProcessing(int32_t slot) override;
    // Clones the template `count` times; the progress window, when given,
    // shows each voice.
    void cloneVoices(unsigned count, ProgressWindow* progress);
    void removeLastVoice();
    void templateParameters(ParameterList& list);
    void rebuildVoiceStates();
    // Room for VoiceAllocator::kEventsPerSlot events in each MIDI output, made
    // whenever the channels are.
    void reserveMIDIOutputs();
    TrunelGroup* templateVoice() const { return voices.empty() ? nullptr : voices.front(); }

    VoiceAllocator allocator;
    uint64_t voiceCount = 0;
    uint64_t slotCount = 0;
    std::vector<TrunelGroup*> voices;
    // One MIDI list per MIDI input of the group and slot: the slot's events
    // go to the first, the others stay empty.
    std::vector<std::vector<MIDIEventBuffer>> voiceMIDI;
    int32_t groupMIDIInputs = 0;
    std::atomic<uint64_t> droppedOutputEvents{0};
    Mutex lock;
};

} // namespace zentor
