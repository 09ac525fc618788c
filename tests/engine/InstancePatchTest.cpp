// The instance with a patch: the document's root group hears of start,
// stop, offline switching, DSP resets and setting changes, a patch runs from
// the timer, and the group events switch the group the canvas shows.

#include "InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/parameters/Parameter.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace zentor::test
{
namespace
{

// Writes the pass-down calls it receives into a journal.
class JournalModule : public GainModule
{
public:
    // The overrides that pass a call on to GainModule note it first, so the entry is there
    // whatever the base class does.
    void start() override
    {
        journal.push_back("start");
        GainModule::start();
    }
    void stop() override
    {
        journal.push_back("stop");
        GainModule::stop();
    }
    void offlineChanged() override
    {
        // Reads the flag from the DSP info at the time of the call, so the entry shows whether the
        // new state was already in place when the module was told.
        journal.push_back("offline " + std::to_string(getDSPInfo()->offline.load()));
    }
    void preDSPInfoChanged() override { journal.push_back("pre"); }
    void postDSPInfoChanged() override
    {
        journal.push_back("post " + std::to_string(getDSPInfo()->sampleRateInt));
        GainModule::postDSPInfoChanged();
    }
    void configChanged(const std::string& key, const std::string& value) override
    {
        journal.push_back(key + "=" + value);
    }
    std::vector<std::string> journal;
};

// An output module: pulls its source after every block and keeps the first
// sample (of the first 4096 blocks).
class PullingSink : public ClockListener
{
public:
    // The full 4096 entries exist from the start; tick overwrites them in place and never
    // allocates.
    explicit PullingSink(Trunel& source) : source(source), heard(4096) {}
    void tick(uint64_t samplePosition, bool) override
    {
        float* samples = nullptr;
        // Fetching from the source is what makes the patch compute: the modules run because this
        // sink asks for their output at the block's position. `at(0)` throws if the source has no
        // output channel.
        source.fetchOutput(source.getChannelList(ChannelDirectionOutput).at(0), samplePosition, &samples,
                           nullptr, nullptr, nullptr);
        // The count is published after the sample: the reader takes no lock.
        const size_t count = filled.load(std::memory_order_relaxed);
        if (count < heard.size())
        {
            // A missing buffer is recorded as -1, which cannot be mistaken for the 0.75 the test
            // expects or for silence.
            heard[count] = samples ? samples[0] : -1.0f;
            filled.store(count + 1, std::memory_order_release);
        }
    }
    std::vector<float> samples()
    {
        // The acquire pairs with the release store in tick, so the entries below the count are
        // complete. Those above it may be being written and are left out.
        return std::vector<float>(heard.begin(),
                                  heard.begin() + std::ptrdiff_t(filled.load(std::memory_order_acquire)));
    }

private:
    // Not owned: the module must outlive the sink, and the sink must be unregistered before it is
    // destroyed.
    Trunel& source;
    std::atomic<size_t> filled{0};
    std::vector<float> heard;
};

// Every cycle of the patch runs under the real-time guard.
class Patch : public InstanceTest
{
protected:
    RealtimeGuard guard;

    // The instance with an empty root group in its document.
    TrunelGroup& makeWithRoot(int sampleRate = 44100, int blockSize = 256)
    {
        // The instance comes first, since making it is what leads to createDocument and sets
        // services.document, used below.
        TrunelInstance& running = make(sampleRate, blockSize);
        auto group = std::make_unique<TrunelGroup>();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one. The same goes for addChild.
        EXPECT_TRUE(group->init(&running, running.getDSPInfo()));
        // The document owns the root group from here on; the test keeps a reference that is valid
        // while the document lives.
        services.document->root = std::move(group);
        return *running.getRootGroup();
    }

    template <class Module, class... Arguments> Module* addChild(TrunelGroup& group, Arguments&&... arguments)
    {
        // The module is set up with the same instance and DSP info as the root group before it
        // joins a group. The pointer is returned so that tests can reach the concrete type.
        auto* module = new Module(std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
        EXPECT_TRUE(group.addTrunel(module));
        return module;
    }
};

// The journal holds exactly one entry per action, in order, so a call passed down twice fails as
// surely as one that is missing.
TEST_F(Patch, TheRootGroupHearsOfStartStopAndOfflineSwitching)
{
    TrunelGroup& root = makeWithRoot();
    auto* module = addChild<JournalModule>(root);
    TrunelInstance& running = *get();

    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    running.setOffline(true);
    running.setOffline(false);
    InstanceEvent setting(InstanceEventSettingChanged);
    // The first text is the key and the second the value, which the module writes down as
    // "Skin=dark".
    setting.setTexts("Skin", "dark");
    running.pushEvent(setting.kind, &setting);
    EXPECT_EQ(module->journal,
              (std::vector<std::string>{"start", "stop", "offline 1", "offline 0", "Skin=dark"}));
}

TEST_F(Patch, APatchInMemoryRunsBlockByBlockFromTheTimer)
{
    //   Constant(0.25) -> Gain(x3) -> sink after every block
    TrunelGroup& root = makeWithRoot();
    auto* constant = addChild<ConstantModule>(root, 0.25f);
    auto* gain = addChild<GainModule>(root, 3.0f);
    ASSERT_TRUE(root.linkTrunels(TrunelLink{constant->getUID(), 0, gain->getUID(), 0}, true));
    PullingSink sink(*gain);
    TrunelInstance& running = *get();
    // Registered before playing starts, so entry 0 is the first block of the run.
    running.addPostClockListener(&sink);

    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    // Three blocks must have been heard before entries 0 and 2 can be read below.
    ASSERT_TRUE(waitUntil([&] { return sink.samples().size() >= 3; }));
    // An edit while the timer runs takes the instance's graph lock. The
    // counts are read under it: blocks after the unlink run the gain alone.
    running.GraphLock();
    const int constantRuns = constant->processCount();
    const int gainRuns = gain->processCount();
    root.unlinkTrunels(TrunelLink{constant->getUID(), 0, gain->getUID(), 0}, true);
    running.GraphUnlock();
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    // The sink is a local object, so it must be off the listener list before the test returns.
    running.removePostClockListener(&sink);

    const auto heard = sink.samples();
    // 0.25 * 3 = 0.75. Checking a later block as well shows that the result stays the same from
    // block to block.
    EXPECT_EQ(heard[0], 0.75f);
    EXPECT_EQ(heard[2], 0.75f);
    // Equal counts mean that the constant ran once for each run of the gain, with no block
    // computed twice or skipped.
    EXPECT_EQ(constantRuns, gainRuns);
}

TEST_F(Patch, ANewDSPResetTellsEveryModuleBeforeAndAfter)
{
    // With this key at 0 the reset keeps the modules and tells them before and after, instead of
    // going through a saved copy as in the next test.
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 0);
    TrunelGroup& root = makeWithRoot();
    auto* module = addChild<JournalModule>(root);
    get()->resetStaticDSP(48000, 0, 0, 0, -1, true);
    // Both entries stand in the journal of one object, so the module lived through the reset. The
    // rate in "post 48000" shows that the new DSP info was set before the second call.
    EXPECT_EQ(module->journal, (std::vector<std::string>{"pre", "post 48000"}));
    EXPECT_EQ(module->getDSPInfo(), get()->getDSPInfo());
    // Put back here because the fixture does not touch this key. The checks above are EXPECTs, so
    // a failure still reaches this line.
    Prefs::writeInt(SettingsKeys::DSP_useOldResetDSP, 1);
}

TEST_F(Patch, WhenTheCopyCannotBeReopenedThePatchIsResetInPlace)
{
    TrunelGroup& root = makeWithRoot();
    auto* module = addChild<JournalModule>(root);
    // Saving still works, so the patch is written to a copy and the failure comes when that copy
    // is opened.
    services.document->openSucceeds = false;
    LogCapture log;
    get()->resetStaticDSP(48000, 0, 0, 0, -1, true);
    // `at` throws if no copy was saved, which ends the test before an invalid entry is used.
    const std::string copy = services.document->saved.at(0);
    EXPECT_TRUE(log.contains("resetStaticDSP, on open:" + copy + " failure!"));
    EXPECT_EQ(module->getDSPInfo(), get()->getDSPInfo());
    // The old modules are still in use and get the new DSP info. Unlike the reset above, this path
    // gives no "pre" entry.
    EXPECT_EQ(module->journal, (std::vector<std::string>{"post 48000"}));
    // The fake saved a real file. It has to go before its directory, as rmdir removes only empty
    // ones; for "/x/y/copy" the directory is "/x/y".
    deleteFile(copy);
    rmdir(copy.substr(0, copy.rfind('/')).c_str());
}

// The module sits in the inner group. A rename marks the patch as modified in both cases, but
// needs a redraw just when that inner group is on show.
TEST_F(Patch, ARenameRedrawsOnlyWhenTheCanvasShowsTheModulesGroup)
{
    TrunelGroup& root = makeWithRoot();
    auto* inner = addChild<TrunelGroup>(root);
    auto* module = addChild<GainModule>(*inner);
    TrunelInstance& running = *get();
    FakeCanvas canvas;
    running.setPatchbay(&canvas);
    InstanceEvent rename(InstanceEventRenameTrunel);
    rename.setTrunelId(module->getUID());

    struct Case
    {
        TrunelGroup* shown;
        bool redraw;
    };
    for (const Case& c : {Case{&root, false}, Case{inner, true}})
    {
        // Both flags are cleared per case, otherwise the second case could pass on what the first
        // left behind.
        running.setModified(false);
        running.clearRedrawRequest();
        canvas.shown = c.shown;
        rename.setText(c.redraw ? "inner shown" : "root shown");
        running.pushEvent(rename.kind, &rename);
        EXPECT_EQ(module->getName(), c.redraw ? "inner shown" : "root shown");
        EXPECT_TRUE(running.isModified());
        EXPECT_EQ(running.isRedrawRequested(), c.redraw);
    }
    // The name it has already: nothing changed.
    running.setModified(false);
    running.clearRedrawRequest();
    // The event still carries "inner shown" from the last case, which is the module's present
    // name.
    running.pushEvent(rename.kind, &rename);
    EXPECT_FALSE(running.isModified());
    EXPECT_FALSE(running.isRedrawRequested());
    // The canvas is a local object while the instance lives on in the fixture, so the pointer is
    // taken back before the canvas is gone.
    running.setPatchbay(nullptr);
}

TEST_F(Patch, GroupEventsSwitchTheShownGroupUnlessItIsReadOnly)
{
    TrunelGroup& root = makeWithRoot();
    auto* inner = addChild<TrunelGroup>(root);
    auto* plain = addChild<GainModule>(root);
    TrunelInstance& running = *get();
    auto eventFor = [](int kind, const Trunel& module)
    {
        InstanceEvent event(kind);
        event.setTrunelId(module.getUID());
        return event;
    };

    // Without a canvas, and for a module that is no group, nothing happens.
    InstanceEvent show = eventFor(InstanceEventShowGroup, *inner);
    // Sent before a canvas is set. The check for an empty list further down covers this event and
    // the one for the plain module.
    running.pushEvent(show.kind, &show);
    FakeCanvas canvas;
    canvas.shown = &root;
    running.setPatchbay(&canvas);
    InstanceEvent notAGroup = eventFor(InstanceEventShowGroup, *plain);
    running.pushEvent(notAGroup.kind, &notAGroup);
    EXPECT_TRUE(services.changeGroups.empty());

    Parameter* readOnly = inner->getParameter(GroupParameter::ReadOnly);
    ASSERT_NE(readOnly, nullptr);
    inner->setParameterBool(readOnly, true);
    running.pushEvent(show.kind, &show);
    EXPECT_TRUE(services.changeGroups.empty());
    // Being read-only stops the switch before a command is made, so the undo history stays empty
    // as well.
    EXPECT_EQ(running.getCommandProcessor()->size(), 0u);

    inner->setParameterBool(readOnly, false);
    running.pushEvent(show.kind, &show);
    InstanceEvent top(InstanceEventShowTopGroup);
    running.pushEvent(top.kind, &top);
    using Switch = std::pair<TrunelGroup*, TrunelGroup*>;
    // The second pair still starts at the root because the fake command never switches the canvas
    // to the inner group. It also shows that asking for the top group makes a command even when
    // the top group is already shown.
    EXPECT_EQ(services.changeGroups, (std::vector<Switch>{{&root, inner}, {&root, &root}}));
    EXPECT_EQ(running.getCommandProcessor()->size(), 2u);
    running.setPatchbay(nullptr);
}

} // namespace
} // namespace zentor::test
