// The polyphonic module: voices made through the installed cloner, voice
// count changes, block processing with the activity output, the busy lock
// and forwarding to the template voice. Blocks run as a driver's would,
// under the real-time guard.

#include "model/GroupFixture.h"

#include "foundation/RealtimeSection.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/polyphony/VoiceCloner.h"
#include "model/services/ProgressWindowService.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

// One MIDI input, two audio outputs: output 0 is 1 once a note-on arrived,
// output 1 (the activity output) the value of `activity`.
class NoteVoice : public TestModule
{
public:
    // The channel layout is fixed here, so every voice built around this module has one MIDI
    // input, a tone output and an activity output.
    NoteVoice() : TestModule("NoteVoice")
    {
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 2);
    }
    // Starts at 1, so a released voice stays released until a test lowers this value.
    std::atomic<float> activity{1.0f};
    // Counts note-ons over the module's whole life. Nothing resets it, so tests can read it blocks
    // later to see which voice got which note.
    std::atomic<int> notes{0};

protected:
    // Output 0 depends on the running count and not on this block's events: once a note has
    // arrived it stays at 1, through note-offs and empty blocks, whenever the module is run. A mix
    // of n sounding voices therefore reads n, which lets tests count voices from a sample.
    void render() override
    {
        // The mask strips the channel, so 0x90 to 0x9F all count. The velocity is not looked at.
        for (const MIDIEvent& event : getMIDIIn(0))
            if ((event.status & 0xF0) == 0x90)
                ++notes;
        const uint32_t frames = getDSPInfo()->blockSize;
        for (uint32_t i = 0; i < frames; ++i)
        {
            getSampleOut(0)[i] = notes > 0 ? 1.0f : 0.0f;
            getSampleOut(1)[i] = activity;
        }
    }
};

// Builds every voice (the template too) with the same recipe; stands in for
// the patch serializer.
class RecipeCloner : public VoiceCloner
{
public:
    explicit RecipeCloner(std::function<TrunelGroup*(TrunelContext*)> recipe) : recipe(std::move(recipe)) {}
    // Ignores the group it is asked to copy and returns a fresh one from the recipe. The caller
    // gets a raw pointer and with it the ownership.
    TrunelGroup* cloneVoice(TrunelGroup&, TrunelContext* context) override
    {
        // Calls made straight to the recipe bypass this counter, so it holds just the copies the
        // module asked for.
        ++clones;
        return recipe(context);
    }
    // What each NoteVoice is said to reserve.
    uint64_t reservedBytesOf(const Trunel& module) const override
    {
        // Modules of other types, the surrounding group included, report 0, so a test sets the
        // size of a voice through its NoteVoice alone.
        return dynamic_cast<const NoteVoice*>(&module) != nullptr ? noteVoiceReserves : 0;
    }
    // Public and replaceable, so a test can give its voices another shape. It has to be swapped
    // before the module that should use it is built.
    std::function<TrunelGroup*(TrunelContext*)> recipe;
    int clones = 0;
    uint64_t noteVoiceReserves = 0;
};

// Installs the cloner for the length of one test and offers the helpers that build a voice, wrap
// it and run a block through the module.
class PolyphonicTest : public GroupTest
{
protected:
    // The recipe captures the fixture and gives up the unique_ptr, because cloneVoice hands out
    // raw pointers.
    PolyphonicTest() : cloner([this](TrunelContext*) { return makeVoice().release(); })
    {
        VoiceCloner::install(&cloner);
    }
    // Uninstalled in the destructor body, which runs before the members are destroyed, so the
    // installed pointer does not outlive the cloner.
    ~PolyphonicTest() override { VoiceCloner::install(nullptr); }

    // A voice: MIDI in -> NoteVoice -> audio out 0 and the activity output 1.
    std::unique_ptr<TrunelGroup> makeVoice()
    {
        // The counts are audio inputs, audio outputs, MIDI inputs and MIDI outputs, in that order.
        auto group = makeGroup(0, 2, 1, 0);
        auto* voice = addChild<NoteVoice>(*group, "voice");
        EXPECT_TRUE(group->linkTrunels(link(*group, 0, *voice, 0), true));
        EXPECT_TRUE(group->linkTrunels(link(*voice, 0, *group, 0), true));
        // The activity value has to be on the group's last audio output: that is the one the
        // module keeps for itself and leaves out of its own channels.
        EXPECT_TRUE(group->linkTrunels(link(*voice, 1, *group, 1), true));
        return group;
    }

    // Wraps the group as the template in slot 0 and has the cloner make the other voices. The
    // result is initialised and ready to be pulled.
    std::unique_ptr<PolyphonicTrunel> polyphonize(std::unique_ptr<TrunelGroup> group, unsigned voices)
    {
        // The module takes over the group here, so a test that still needs the template must keep
        // a raw pointer beforehand or read slot 0 of the voices.
        auto module = std::make_unique<PolyphonicTrunel>(&context, group.release(), voices);
        EXPECT_TRUE(module->init(&context, &dsp));
        return module;
    }

    // Takes the first child without searching, so the group must have at least one. The result is
    // null if that child is of another type, which matters for voices with several children.
    static NoteVoice* noteVoiceOf(TrunelGroup* group)
    {
        return dynamic_cast<NoteVoice*>(group->getChildren().begin()->second);
    }

    // One block with the given events at the module's MIDI input.
    std::vector<float> run(PolyphonicTrunel& module, const std::vector<MIDIEvent>& events)
    {
        // The source lives for this call alone, so it is linked and unlinked around the single
        // block. Voices keep their state between calls, which is how a note from one run is still
        // held in the next.
        MIDISourceModule source(events);
        EXPECT_TRUE(source.init(&context, &dsp));
        linkModules(source, 0, module, 0);
        const float* out = nullptr;
        {
            // The section covers the pull and nothing else: the linking before it and the vector
            // copy after it may allocate.
            RealtimeSection section;
            // A new stamp for each block marks a new cycle, so the module processes again instead
            // of answering for the previous one.
            out = pullAudio(module, 0, ++stamp);
        }
        // Copied out, so the caller does not depend on a buffer that the next block writes again.
        std::vector<float> block(out, out + dsp.blockSize);
        unlinkModules(source, 0, module, 0);
        return block;
    }

    RecipeCloner cloner;
    // Stamp of the last block run. It is raised before use, so the first block has 101, and a test
    // may pass it unchanged to read another output of the block just run.
    CycleStamp stamp = 100;
    // Present in each test of the fixture; its counts cover the blocks that are run inside a
    // RealtimeSection.
    RealtimeGuard guard;
};

// One MIDI input and nothing else: a sink, which a voice's mode switches.
class NoteSink : public TestModule
{
public:
    // Having no outputs is what makes it a sink: nothing downstream pulls it.
    NoteSink() : TestModule("NoteSink") { setChannelCount(ChannelDirectionInput, ChannelKindMIDI, 1); }

protected:
    void render() override {}
};

// Checks a fresh module's channels, slots and defaults, and that the template is marked as
// belonging to it.
TEST_F(PolyphonicTest, ConstructionTakesTheGroupsChannelsLessTheActivityOutput)
{
    // Three audio outputs, two MIDI inputs and one MIDI output: the module should show 2, 2 and 1,
    // since only the last audio output is held back.
    auto group = makeGroup(0, 3, 2, 1);
    TrunelGroup* templateGroup = group.get();
    auto module = polyphonize(std::move(group), 4);
    EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 2);
    EXPECT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 2);
    EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 1);
    EXPECT_EQ(module->getTypeId(), "com.zentor.PolyphonicTrunel");
    // Four voices need five slots. Slot 0 starts with the template, and the extra slot is the
    // spare in which a note that steals a voice can start.
    EXPECT_EQ(module->getVoices().size(), 5u);
    EXPECT_EQ(module->getVoices()[0], templateGroup);
    EXPECT_EQ(module->getSlotCount(), 5u);
    EXPECT_EQ(module->getVoiceCount(), 4u);
    EXPECT_EQ(module->getNoteProtection(), NoteProtectionLowest);
    EXPECT_EQ(module->getVoiceStealingMode(), StealingQuietest);
    EXPECT_FALSE(module->getRetrigger());
    EXPECT_TRUE(templateGroup->isVoice());
    // Both ids follow the module's UID, so the template can be traced back to the module that
    // wraps it.
    EXPECT_EQ(templateGroup->getVoiceOwnerId(), module->getUID());
    EXPECT_EQ(templateGroup->getWrapperId(), module->getUID());
    // The template is used as it is and not copied, so four copies make five slots.
    EXPECT_EQ(cloner.clones, 4);
}

// The group's links are made again on the module: "Use fades" of the group
// becomes the module's own, any other id the template's.
TEST_F(PolyphonicTest, TheGroupsParameterLinksAreMadeAgain)
{
    // The pool is a process-wide singleton, so links made here would outlast the test if they were
    // not removed at its end.
    ParameterPool& pool = ParameterPool::instance();
    ConstantModule outside;
    ASSERT_TRUE(outside.init(&context, &dsp));
    auto group = makeVoice();
    TrunelGroup* templateGroup = group.get();
    Parameter* outsideFades = outside.getParameter(BuiltinParameter::UseFades);
    Parameter* outsidePreset = outside.getParameter(BuiltinParameter::PresetNumber);
    // One link goes into the group and one comes out of it, so both directions have to survive the
    // wrapping.
    ASSERT_TRUE(
        pool.linkParameters(outsideFades, group->getParameter(BuiltinParameter::UseFades), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(group->getParameter(BuiltinParameter::PresetNumber), outsidePreset,
                                    nullptr, true));

    auto module = polyphonize(std::move(group), 2);
    // The qualified call skips the module's own override and reads the parameter the module holds
    // itself.
    Parameter* ownFades = module->Trunel::getParameter(BuiltinParameter::UseFades);
    ASSERT_NE(ownFades, templateGroup->getParameter(BuiltinParameter::UseFades));
    ParameterLinkList links;
    pool.getLinksOfTrunel(&outside, links);
    // Exactly two: the old link to the group's "Use fades" must be gone, and neither link may
    // appear twice.
    ASSERT_EQ(links.size(), 2u);
    bool toOwnFades = false;
    bool fromTemplatePreset = false;
    for (const ParameterLinkPair& pair : links)
    {
        toOwnFades = toOwnFades || (pair.producer == outsideFades && pair.listener == ownFades);
        fromTemplatePreset = fromTemplatePreset ||
                             (pair.producer == templateGroup->getParameter(BuiltinParameter::PresetNumber) &&
                              pair.listener == outsidePreset);
    }
    EXPECT_TRUE(toOwnFades);
    EXPECT_TRUE(fromTemplatePreset);
    pool.removeLinksOf(&outside);
}

// Records what the progress windows show, one line each.
class RecordingProgress : public ProgressWindowService
{
public:
    // Writes into the service's list through a reference, so the service has to outlive its
    // windows.
    class Window : public ProgressWindow
    {
    public:
        explicit Window(std::vector<std::string>& lines) : lines(lines) {}
        // Recording the destruction makes the moment of closing part of the expected order.
        ~Window() override { lines.push_back("closed"); }
        void setProgress(uint32_t value, const std::string& message) override
        {
            lines.push_back(std::to_string(value) + " " + message);
        }
        std::vector<std::string>& lines;
    };

    // The opening line carries title, first message and maximum, so one comparison of the list
    // covers the whole life of a window.
    std::unique_ptr<ProgressWindow> openProgress(const std::string& title, const std::string& message,
                                                 uint32_t maximum) override
    {
        lines.push_back(title + ": " + message + " (" + std::to_string(maximum) + ")");
        return std::make_unique<Window>(lines);
    }
    std::vector<std::string> lines;
};

TEST_F(PolyphonicTest, ThePolyphonizeProgressWindowShowsEachVoice)
{
    RecordingProgress progress;
    // Installed before the module is built, because the voices are created during polyphonize.
    setProgressWindowService(&progress);
    auto module = polyphonize(makeVoice(), 3);
    // Adds two voices without opening a window: the expected list ends with the "closed" of the
    // construction.
    module->setVoiceCount(5);
    // The service is a local of this test, so it is taken out before it goes out of scope.
    setProgressWindowService(nullptr);
    // The window opens on voice 0 with the maximum 3, then each of the three copies moves it on by
    // one.
    EXPECT_EQ(progress.lines,
              (std::vector<std::string>{"Polyphonize: Creating voice 0 of 3 (3)", "1 Creating voice 1 of 3",
                                        "2 Creating voice 2 of 3", "3 Creating voice 3 of 3", "closed"}));
}

TEST_F(PolyphonicTest, AGroupWithOneAudioOutputIsLogged)
{
    LogCapture log;
    auto module = polyphonize(makeGroup(0, 1, 1, 0), 2);
    EXPECT_TRUE(log.contains("Group to polyphonise is wrong!"));
    // With a single output nothing is held back: the module shows 1 and not 0.
    EXPECT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 1);
    // Its only output is no activity output: released voices are never
    // read past the group's channels and stay released.
    run(*module, {makeMIDIEvent(0x90, 60, 100, 0), makeMIDIEvent(0x80, 60, 0, 1)});
    run(*module, {});
    // The note took slot 2, the highest of three. Two blocks after its note-off it is still
    // released, not free.
    EXPECT_EQ(module->getAllocator().state(2).status, VoiceReleased);
}

TEST_F(PolyphonicTest, AGroupWithoutMIDIInputsRunsWithoutNotes)
{
    auto module = polyphonize(makeGroup(0, 2, 0, 0), 2);
    EXPECT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 0);
    // Pulled directly and not through run(), which would link a source to a MIDI input this module
    // does not have.
    const float* out = pullAudio(*module, 0, 5);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(PolyphonicTest, NotesSoundInTheirVoicesAndAReleasedVoiceFreesOnlyAtActivityZero)
{
    // Two voices and the template make slots 0 to 2. Notes take the highest free slot first, so 60
    // goes to slot 2 and 64 to slot 1.
    auto module = polyphonize(makeVoice(), 2);
    const std::vector<float> first =
        run(*module, {makeMIDIEvent(0x90, 60, 100, 0), makeMIDIEvent(0x90, 64, 100, 0)});
    // Each of the two sounding voices adds 1 to the mix.
    EXPECT_EQ(first[0], 2.0f);
    NoteVoice* slot2 = noteVoiceOf(module->getVoices()[2]);
    NoteVoice* slot1 = noteVoiceOf(module->getVoices()[1]);
    EXPECT_EQ(slot2->notes, 1);
    EXPECT_EQ(slot1->notes, 1);
    // Slot 0 got no note: it is the spare while the other two are enough.
    EXPECT_EQ(noteVoiceOf(module->getVoices()[0])->notes, 0);

    // Set before the note-offs, because a voice is tested in the very block that releases it.
    slot2->activity = 0.001f;
    slot1->activity = 0.0f;
    // Both voices are released in this block. Slot 2 ends it at 0.001 and stays, slot 1 ends it at
    // 0 and is freed at once.
    run(*module, {makeMIDIEvent(0x80, 60, 0, 0), makeMIDIEvent(0x80, 64, 0, 0)});
    EXPECT_EQ(module->getAllocator().state(2).status, VoiceReleased);
    EXPECT_EQ(module->getAllocator().state(1).status, VoiceFree);
    // Freeing also clears the note, so a later note-off for 64 finds no slot.
    EXPECT_EQ(module->getAllocator().state(1).note, -1);
    EXPECT_EQ(module->getAllocator().getFreeVoices(), (std::vector<int32_t>{0, 1}));
    // A free voice is not run.
    const int runs = slot1->processCount();
    // Slot 2 is still released and runs in this block, while the count of slot 1 must stand still.
    run(*module, {});
    EXPECT_EQ(slot1->processCount(), runs);
}

// The last sample of a released voice's activity output decides: 0 (and a
// value that is not a number) frees the voice, anything else keeps it.
TEST_F(PolyphonicTest, TheActivityOutputDecidesWhenAReleasedVoiceIsFree)
{
    struct Case
    {
        float activity;
        int32_t status;
    };
    // Negative zero compares equal to zero and frees the voice. A NaN compares unequal to
    // everything, so a plain test for "not zero" would keep such a voice for good; the case pins
    // that it is freed. The negative value shows that the sign does not matter.
    for (const Case& c : {Case{0.0f, VoiceFree}, Case{-0.0f, VoiceFree}, Case{std::nanf(""), VoiceFree},
                          Case{0.001f, VoiceReleased}, Case{-0.001f, VoiceReleased}})
    {
        SCOPED_TRACE(c.activity);
        auto module = polyphonize(makeVoice(), 2);
        run(*module, {makeMIDIEvent(0x90, 60, 100, 0)});
        // Changed while the note is held, so the next block has a silent activity output on a
        // voice that must not be freed.
        noteVoiceOf(module->getVoices()[2])->activity = c.activity;
        // Held voices are never tested.
        run(*module, {});
        EXPECT_EQ(module->getAllocator().state(2).status, VoiceHeld);
        // The activity output is unchanged since the block before; the note-off alone makes the
        // voice eligible to be freed.
        run(*module, {makeMIDIEvent(0x80, 60, 0, 0)});
        EXPECT_EQ(module->getAllocator().state(2).status, c.status);
    }
}

// Goes through the same count, a smaller one and zero. The template stays in slot 0 throughout,
// and the allocator starts afresh even when the number of voices is unchanged.
TEST_F(PolyphonicTest, VoiceCountChangesKeepTheTemplateAndFreeEverySlot)
{
    auto voice = makeVoice();
    TrunelGroup* templateGroup = voice.get();
    auto module = polyphonize(std::move(voice), 6);
    run(*module, {makeMIDIEvent(0x90, 60, 100, 0)});
    // With seven slots the first note lands in slot 6.
    EXPECT_NE(module->getAllocator().state(6).status, VoiceFree);

    // The same count makes no new copies, the counter stays at 6, yet the held note is dropped and
    // its slot is free again.
    module->setVoiceCount(6);
    EXPECT_EQ(cloner.clones, 6);
    EXPECT_EQ(module->getVoices().size(), 7u);
    EXPECT_EQ(module->getAllocator().state(6).status, VoiceFree);

    // Shrinking removes copies from the upper slots and leaves three slots, all free.
    module->setVoiceCount(2);
    EXPECT_EQ(module->getVoices().size(), 3u);
    EXPECT_EQ(module->getVoices()[0], templateGroup);
    EXPECT_EQ(module->getSlotCount(), 3u);
    EXPECT_EQ(module->getAllocator().getFreeVoices(), (std::vector<int32_t>{0, 1, 2}));

    // Zero voices is accepted and leaves the template alone in slot 0.
    module->setVoiceCount(0);
    EXPECT_EQ(module->getVoices().size(), 1u);
    EXPECT_EQ(module->getVoices()[0], templateGroup);
}

// A voice whose module reserves 256 MiB: three copies fit in what all voices
// may hold, at construction and later; with nothing reserved the count is free.
TEST_F(PolyphonicTest, VoicesStayWithinTheMemoryTheirModulesReserve)
{
    LogCapture log;
    // In bytes: 256 times 2 to the power of 20 is 268435456.
    cloner.noteVoiceReserves = uint64_t(256) << 20;
    // Eight voices and the template are nine copies. One copy counts as 262176 KiB, a little over
    // the 262144 KiB its NoteVoice reports. Three copies are 786528 KiB and fit in 1048576 KiB; a
    // fourth would make 1048704 KiB and is refused. That leaves the template and two voices.
    auto module = polyphonize(makeVoice(), 8);
    EXPECT_EQ(module->getVoiceCount(), 2u);
    EXPECT_EQ(module->getVoices().size(), 3u);
    EXPECT_EQ(cloner.clones, 2);
    EXPECT_NE(log.text().find("9 voices of 2 modules holding 262176 KiB are more than the 16384 modules or "
                              "1024 MiB all voices may hold; 2 more voices are made"),
              std::string::npos)
        << log.text();

    // A later request meets the same bound: the count stays at 2 and the cloner is not called.
    module->setVoiceCount(4);
    EXPECT_EQ(module->getVoiceCount(), 2u);
    EXPECT_EQ(cloner.clones, 2);
    EXPECT_EQ(module->getSlotCount(), 3u);

    // The reserve is asked for again at each change, so lowering it lets the same request through.
    // Two voices exist, so two more copies bring the counter to 4.
    cloner.noteVoiceReserves = 0;
    module->setVoiceCount(4);
    EXPECT_EQ(module->getVoiceCount(), 4u);
    EXPECT_EQ(cloner.clones, 4);
}

TEST_F(PolyphonicTest, MonoRetriggerNeverRunsTheSpare)
{
    auto module = polyphonize(makeVoice(), 1);
    module->setRetrigger(true);
    module->setVoiceCount(1);
    // Without retrigger the first note would go to slot 1, the highest one. In mono retrigger both
    // notes reach the template in slot 0, and slot 1 is not processed once.
    run(*module, {makeMIDIEvent(0x90, 60, 100, 0), makeMIDIEvent(0x90, 64, 100, 5)});
    EXPECT_EQ(noteVoiceOf(module->getVoices()[0])->notes, 2);
    EXPECT_EQ(noteVoiceOf(module->getVoices()[1])->processCount(), 0);
}

// The block has to give up on a busy lock instead of waiting for it, and the voices must carry on
// afterwards.
TEST_F(PolyphonicTest, WhileTheLockIsBusyTheBlockIsSilent)
{
    auto module = polyphonize(makeVoice(), 2);
    EXPECT_EQ(run(*module, {makeMIDIEvent(0x90, 60, 100, 0)}).back(), 1.0f);
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    // The lock is taken on a second thread, so that the block meets a lock its own thread does not
    // hold.
    std::thread holder(
        [&]
        {
            module->getLock().lock();
            held = true;
            while (!done)
                std::this_thread::yield();
            module->getLock().unlock();
        });
    // Waits until the lock is really held; otherwise the block could win the race and sound.
    while (!held)
        std::this_thread::yield();
    // The holder lets go only after `done` is set below, so a block that waited for the lock would
    // hang here instead of returning silence.
    const std::vector<float> silent = run(*module, {});
    done = true;
    // Joined before the next block, so the lock is certainly free by then.
    holder.join();
    for (float sample : silent)
        ASSERT_EQ(sample, 0.0f);
    // The note is still held: the silent block skipped the voices without releasing them.
    EXPECT_EQ(run(*module, {}).back(), 1.0f);
}

TEST_F(PolyphonicTest, TakingTheFirstVoiceHandsBackTheTemplate)
{
    auto voice = makeVoice();
    TrunelGroup* templateGroup = voice.get();
    auto module = polyphonize(std::move(voice), 3);
    // The caller owns the returned group, hence the unique_ptr around it.
    std::unique_ptr<TrunelGroup> taken(module->takeFirstVoice());
    EXPECT_EQ(taken.get(), templateGroup);
    // Every mark set at construction is taken back, so the group can stand on its own again: no
    // voice, no wrapper and an empty owner id.
    EXPECT_FALSE(taken->isVoice());
    EXPECT_FALSE(taken->isWrapped());
    EXPECT_EQ(taken->getVoiceOwnerId(), "");
    EXPECT_TRUE(module->getVoices().empty());
    // The slot states go together with the voices, so the allocator refers to no slot that has
    // lost its group.
    EXPECT_FALSE(module->getAllocator().hasStates());
}

TEST_F(PolyphonicTest, ModeAndPresetNumberReachTheTemplate)
{
    auto module = polyphonize(makeVoice(), 2);
    TrunelGroup* templateGroup = module->getVoices()[0];
    TrunelGroup* other = module->getVoices()[1];

    // Reads the owner's own "Mode". The qualified call avoids an override that could answer with
    // another object's parameter.
    auto modeOf = [](const ParameterSource& owner)
    {
        double value = -1.0;
        owner.ParameterSource::getParameter(BuiltinParameter::Mode)->getValue(value);
        return value;
    };
    // The mode is written to the module and to slot 0. The voice in slot 1 keeps processing, which
    // the last of the three checks pins.
    module->setMode(ProcessingModeMute, true);
    EXPECT_EQ(modeOf(*module), double(ProcessingModeMute));
    EXPECT_EQ(modeOf(*templateGroup), double(ProcessingModeMute));
    EXPECT_EQ(modeOf(*other), double(ProcessingModeProcess));

    // The very same object and not a copy, so a change made through the module is a change of the
    // template's preset.
    EXPECT_EQ(module->getParameter(BuiltinParameter::PresetNumber),
              templateGroup->getParameter(BuiltinParameter::PresetNumber));
    EXPECT_EQ(module->getParameter(BuiltinParameter::UseFades),
              module->Trunel::getParameter(BuiltinParameter::UseFades));
    // Compared with the count before, since a group may already have presets of its own.
    const size_t before = templateGroup->getPresets().size();
    module->addPreset(false, false);
    EXPECT_EQ(templateGroup->getPresets().size(), before + 1);

    ParameterList exposed;
    module->collectExposedParameters(exposed);
    // "Mode" and "Randomize" must be listed with the module as their source, while "Preset Number"
    // must not be: that one belongs to the template.
    for (Parameter* p : exposed)
    {
        if (p->getId() == BuiltinParameter::Mode || p->getId() == BuiltinParameter::Randomize)
        {
            EXPECT_EQ(p->getSource(), static_cast<ParameterSource*>(module.get()));
        }
        EXPECT_NE(p->getSource() == module.get() && p->getId() == BuiltinParameter::PresetNumber, true);
    }
}

// Notes go to each voice's first MIDI input; a second one stays empty and
// is never read past the slot's own events.
TEST_F(PolyphonicTest, AVoiceWithTwoMIDIInputsGetsItsNotesOnTheFirst)
{
    // Replaces the recipe, so that the template and its copies share one shape: output 0 is the
    // tone of the first module, output 1 that of the second, and output 2 the activity value.
    cloner.recipe = [this](TrunelContext*)
    {
        auto group = makeGroup(0, 3, 2, 0);
        auto* first = addChild<NoteVoice>(*group, "first");
        auto* second = addChild<NoteVoice>(*group, "second");
        EXPECT_TRUE(group->linkTrunels(link(*group, 0, *first, 0), true));
        EXPECT_TRUE(group->linkTrunels(link(*group, 1, *second, 0), true));
        EXPECT_TRUE(group->linkTrunels(link(*first, 0, *group, 0), true));
        EXPECT_TRUE(group->linkTrunels(link(*second, 0, *group, 1), true));
        // Activity comes from the first module, on the last output, where the module looks for it.
        EXPECT_TRUE(group->linkTrunels(link(*first, 1, *group, 2), true));
        return group.release();
    };
    // The template is made by calling the recipe directly; the copies then come from the same
    // recipe through the cloner.
    auto module = polyphonize(std::unique_ptr<TrunelGroup>(cloner.recipe(&context)), 2);
    ASSERT_EQ(module->getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 2);
    ASSERT_EQ(module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 2);
    run(*module, {makeMIDIEvent(0x90, 60, 100, 0), makeMIDIEvent(0x90, 64, 100, 3)});
    // Same stamp as the block just run. Two notes in two voices give 2 on the first output, while
    // the second modules saw no note-on and give 0.
    EXPECT_EQ(pullAudio(*module, 0, stamp)[0], 2.0f);
    EXPECT_EQ(pullAudio(*module, 1, stamp)[0], 0.0f);
}

// "Preset Number" and links from "Use fades" reach the template, while
// getting "Use fades" gives the module's own; the links that make the
// voices follow the template are not listed as the module's.
TEST_F(PolyphonicTest, PresetsAndLinksOfTheTemplate)
{
    ConstantModule listenerModule;
    ASSERT_TRUE(listenerModule.init(&context, &dsp));
    Parameter* listener = listenerModule.getParameter(BuiltinParameter::UseFades);
    ASSERT_NE(listener, nullptr);

    auto module = polyphonize(makeVoice(), 2);
    TrunelGroup* templateGroup = module->getVoices()[0];
    const ParameterSource* moduleSource = module.get();

    // Two presets, so that index 1 exists when it is selected below.
    module->addPreset(false, false);
    module->addPreset(false, false);
    ASSERT_GE(templateGroup->getPresets().size(), 2u);
    Parameter* number = module->getParameter(BuiltinParameter::PresetNumber);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getSource(), static_cast<ParameterSource*>(templateGroup));
    module->setParameterInt(number, 1);
    // Setting the value and announcing it are separate calls; the current preset is checked after
    // both.
    module->fireParameterUpdate(number, true);
    EXPECT_EQ(templateGroup->getCurrentPreset(), 1);

    EXPECT_EQ(module->getParameter(BuiltinParameter::UseFades)->getSource(), moduleSource);
    // The link is asked for on the module but is looked up on the template below, where it has to
    // start.
    module->addParameterLink(BuiltinParameter::UseFades, listener);
    ParameterLinkList fromTemplate;
    templateGroup->getParameterLinksOf(BuiltinParameter::UseFades, fromTemplate);
    bool reachesListener = false;
    for (const ParameterLinkPair& pair : fromTemplate)
        reachesListener = reachesListener || pair.listener == listener;
    EXPECT_TRUE(reachesListener);

    ParameterLinkList templateLinks;
    templateGroup->getParameterLinks(templateLinks);
    ParameterLinkList moduleLinks;
    module->getParameterLinks(moduleLinks);
    // Counts the template's links to the other voices first. Without them, the later check that
    // the module lists none would prove nothing.
    size_t toVoices = 0;
    for (const ParameterLinkPair& pair : templateLinks)
        for (size_t v = 1; v < module->getVoices().size(); ++v)
            if (pair.listener->getSource() == static_cast<ParameterSource*>(module->getVoices()[v]))
                ++toVoices;
    EXPECT_GT(toVoices, 0u);
    bool listed = false;
    for (const ParameterLinkPair& pair : moduleLinks)
    {
        // No listed link may end at a voice, slot 0 included, while the link to the outside
        // listener has to remain in the list.
        for (TrunelGroup* voice : module->getVoices())
            EXPECT_NE(pair.listener->getSource(), static_cast<ParameterSource*>(voice));
        listed = listed || pair.listener == listener;
    }
    EXPECT_TRUE(listed);
    module->removeParameterLink(BuiltinParameter::UseFades, listener);
}

TEST_F(PolyphonicTest, RenamingTheModuleRenamesTheTemplateAndTheUIDFollows)
{
    auto module = polyphonize(makeVoice(), 1);
    module->applyName("Pads");
    EXPECT_EQ(module->getVoices()[0]->getName(), "Pads");
    // The UID is changed after the voices exist, so the ids stored in the template have to be
    // brought up to date.
    module->setUID("UID_77");
    EXPECT_EQ(module->getVoices()[0]->getVoiceOwnerId(), "UID_77");
    EXPECT_EQ(module->getVoices()[0]->getWrapperId(), "UID_77");
}

// A note switches its voice's sinks to processing on the processing thread
// through the mode fields alone; the "Mode" parameter the GUI reads follows
// when the GUI thread applies the posted update.
TEST_F(PolyphonicTest, ANoteStartsTheSinksOfItsVoiceAndTheGUIThreadWritesTheirModeParameter)
{
    auto voiceWithSink = [this]
    {
        auto group = makeVoice();
        auto* sink = addChild<NoteSink>(*group, "sink");
        // The group's one MIDI input now feeds both the NoteVoice and the sink.
        EXPECT_TRUE(group->linkTrunels(link(*group, 0, *sink, 0), true));
        return group;
    };
    // Captures a local of this test by reference, so the recipe may be called only while the test
    // runs.
    cloner.recipe = [&](TrunelContext*) { return voiceWithSink().release(); };
    auto module = polyphonize(voiceWithSink(), 2);
    // Throws away what building the module posted, so the events taken later come from the note's
    // block.
    context.takeEvents();
    auto modeParameterOf = [](Trunel& owner)
    {
        double value = -1.0;
        owner.ParameterSource::getParameter(BuiltinParameter::Mode)->getValue(value);
        return int32_t(value);
    };
    // Searched by type name, because these voices have two children and their order is not relied
    // on.
    auto sinkOf = [](TrunelGroup* voice) -> Trunel&
    {
        for (const auto& entry : voice->getChildren())
            if (entry.second->getTypeName() == "NoteSink")
                return *entry.second;
        throw std::logic_error("no sink");
    };

    // The note is handled inside the real-time section, where the sink's mode field is switched.
    run(*module, {makeMIDIEvent(0x90, 60, 100, 0)});
    // Looks the slot up instead of assuming it. Slot 0 is left out, and -1 remains if no voice is
    // held, which the assertion below catches.
    int32_t started = -1;
    for (size_t slot = 1; slot < module->getVoices().size(); ++slot)
        if (module->getAllocator().state(slot).status == VoiceHeld)
            started = int32_t(slot);
    ASSERT_GT(started, 0);
    Trunel& sink = sinkOf(module->getVoices()[size_t(started)]);
    // The field and the parameter differ on purpose at this point: the voice must run at once, the
    // parameter waits for the posted update.
    EXPECT_EQ(sink.getProcessingMode(), ProcessingModeProcess);
    EXPECT_EQ(modeParameterOf(sink), ProcessingModeBypass);

    // GUI idle: the posted updates are applied.
    for (const InstanceEvent& event : context.takeEvents())
        if (event.kind == InstanceEventTrunelCommand)
            if (Trunel* target = Trunel::findTrunelById(std::string(event.getTrunelId())))
                target->handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
    // Applying the events has brought the parameter level with the field.
    EXPECT_EQ(modeParameterOf(sink), ProcessingModeProcess);
}

// A block with more events than a voice or the output holds passes the
// first ones on, counts the rest and allocates nothing.
TEST_F(PolyphonicTest, MIDIBeyondTheBoundIsDroppedAndCounted)
{
    auto module = polyphonize(makeVoice(), 2);
    std::vector<MIDIEvent> controllers;
    // Frames rise from 0 to 255 over the 300 events (299 * 256 / 300 is 255), so they stay in
    // order and inside a block of 256.
    for (int i = 0; i < 300; ++i)
        controllers.push_back(makeMIDIEvent(0xB0, 1, uint8_t(i % 128), i * 256 / 300));
    // The note comes first, so a voice is already sounding when the controllers are given out.
    std::vector<MIDIEvent> noteAndControllers{makeMIDIEvent(0x90, 60, 100, 0)};
    noteAndControllers.insert(noteAndControllers.end(), controllers.begin(), controllers.end());
    MIDISourceModule source;
    ASSERT_TRUE(source.init(&context, &dsp));
    // Room for more than the 301 events is made beforehand, so the source's buffer need not grow
    // while the guard is watching.
    source.getMIDIOut(0).reserve(1024);
    linkModules(source, 0, *module, 0);
    // The first block has the note and 300 controllers for its voice, the
    // second the 300 alone; neither allocates.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // Outside the section, since handing over a vector may allocate.
        source.setEvents(pass == 0 ? noteAndControllers : controllers);
        {
            RealtimeSection section;
            pullAudio(*module, 0, ++stamp);
        }
        // Checked after the section has ended, because describing a failure may allocate as well.
        EXPECT_TRUE(guard.counts().clean()) << guard.describe();
        // One voice sounds, so each event is dropped at most once: 301 or 300 less the room of its
        // slot. The second pass also shows that taking the count resets it, as the first pass's
        // drops are not added.
        EXPECT_EQ(module->takeDroppedMIDIEvents(),
                  (pass == 0 ? 301u : 300u) - VoiceAllocator::kEventsPerSlot);
    }
    unlinkModules(source, 0, *module, 0);
}

} // namespace
} // namespace zentor::test
