/*
 * Drives a TrunelVST against small test plug-ins and checks how parameters, pins and programs of
 * the plug-in appear on the module. The holder inside PlayingPlugin sets the plug-in up and reads
 * back its journal of received calls, while dispatch on the module plays the part of a request
 * from the plug-in. Settings that shape loading go through the configure callback, because the
 * module has read its parameters and programs by the time the constructor returns. Tests clear the
 * journal just before the step they check, so that calls from loading do not count.
 */
#include "VSTPlayingFixture.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace zentor::test
{
namespace
{

// Gives -1 for a missing parameter. The tests compare with values from 0 to 1, so a null pointer
// shows up as a failed comparison and not as a crash.
double valueOf(const Parameter* parameter)
{
    double value = -1.0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

// Two separate reasons hide a parameter. The name filter minds upper and lower case: "unused" is
// hidden while "Unused" and "N/A" stay. The answer to canBeAutomated counts only with version
// 2400: "Level" is shown with version 0 and answer 0, but hidden with 2400 and the same answer.
TEST(TrunelVSTParameters, NamesThatMeanNothingAndUnautomatableOnesAreHidden)
{
    const struct
    {
        const char* name;
        int32_t vstVersion;
        int32_t canBeAutomated;
        std::vector<bool> shown; // "n/a", "", "N/A", "unused", "Unused", "Level", "reserved"
    } cases[] = {
        {"automatable", 2400, 1, {false, false, true, false, true, true, false}},
        {"version 0, not automatable", 0, 0, {false, false, true, false, true, true, false}},
        {"version 2400, not automatable", 2400, 0, {false, false, false, false, false, false, false}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        PlayingPlugin playing("OddNames",
                              [&](const LoadedPlugin& p)
                              {
                                  p.configure("vstVersion", test.vstVersion);
                                  p.configure("canBeAutomated", test.canBeAutomated);
                              });
        for (int32_t id = 0; id < 7; ++id)
        {
            Parameter* parameter = playing.module->getParameter(id);
            ASSERT_NE(parameter, nullptr) << id;
            EXPECT_EQ(parameter->isVisible(), test.shown[size_t(id)]) << id << " " << parameter->getName();
            EXPECT_EQ(parameter->getMax(), 1.0);
        }
    }
}

TEST(TrunelVSTParameters, ATextBeforeLoadReachesThePluginOnceAndABadOneIsLogged)
{
    // Set up before the plug-in is loaded, since the conversion error is logged during loading.
    LogCapture log;
    PlayingPlugin playing(
        "Automation", [](const LoadedPlugin&) {}, 256, "1416852545",
        [](ClockedVST& module)
        {
            EXPECT_TRUE(module.setParameter(3, "0.25"));
            // Even text that is no number is accepted here with true; nothing is converted until
            // the plug-in has been loaded, which is why the error can only be seen in the log.
            EXPECT_TRUE(module.setParameter(4, "abc"));
            EXPECT_TRUE(module.setParameter(3, "0.5"));
        });
    EXPECT_EQ(log.count("TrunelVST::setParameter: ZStringToDouble error"), 1u);
    // The later text replaced the earlier; the module parameter starts at the plug-in's value.
    EXPECT_EQ(valueOf(playing.module->getParameter(3)), 0.5);
    EXPECT_EQ(valueOf(playing.module->getParameter(4)), 0.0);
    playing.holder.clearJournal();

    // A change reaches the plug-in's getParameter.
    playing.bench.setParameter(2, 0.75);
    EXPECT_EQ(journalWith(playing.holder.journal(), "setParameter "),
              (std::vector<std::string>{"setParameter 2 0.75"}));
    EXPECT_FLOAT_EQ(playing.module->getPluginParameter(2), 0.75f);
}

TEST(TrunelVSTParameters, APendingValueIsSentJustOnceBeforeTheParametersExist)
{
    const std::string path = testPluginPath("Automation");
    // Opens the same library ahead of the module. Both share the plug-in's journal, so the holder
    // can read what the module's own instance received during init.
    LoadedPlugin holder(path, true);
    holder.configure("reset", 0);
    PluginModule loaded(path);
    loaded.module->setParameter(3, "0.25");
    ASSERT_TRUE(loaded.init());
    EXPECT_EQ(journalWith(holder.journal(), "setParameter "),
              (std::vector<std::string>{"setParameter 3 0.25"}));
    EXPECT_EQ(valueOf(loaded.module->getParameter(3)), 0.25);
}

TEST(TrunelVSTParameters, AutomationFromProcessingUpdatesTheParameterAndItsLinksOnly)
{
    PlayingPlugin playing("Automation");
    TrunelVST& module = *playing.module;
    RecordingGUIBase generic;
    // The window is a local declared after the module's fixture and is destroyed first, so the
    // module must let go of it with nullptr before the test ends.
    module.setGenericWindow(&generic);
    Parameter* automated = module.getParameter(5);
    Parameter* linked = module.getParameter(6);
    ASSERT_TRUE(automated && linked);
    ASSERT_TRUE(ParameterPool::instance().linkParameters(automated, linked, nullptr, true));
    playing.holder.clearJournal();
    playing.bench.run(2);
    EXPECT_EQ(valueOf(automated), 0.5);
    EXPECT_EQ(valueOf(linked), 0.5);
    EXPECT_NE(std::find(generic.marks.begin(), generic.marks.end(), 5), generic.marks.end());
    // The linked parameter's value went to the plug-in, the automated one not back.
    EXPECT_EQ(playing.holder.value("setCalls5"), 0);
    // One call for each of the two blocks.
    EXPECT_EQ(playing.holder.value("setCalls6"), 2);
    // The pool is shared by the whole program; a link left in it would outlive this test's
    // parameters.
    ParameterPool::instance().unlinkParameters(automated, linked, nullptr);
    module.setGenericWindow(nullptr);
    EXPECT_TRUE(playing.bench.realtimeGuard().takeCounts().clean())
        << playing.bench.realtimeGuard().describe();
}

// Automated values lie in [0, 1]; the module takes another (a value the
// plug-in shows, a NaN) as the value the plug-in holds.
TEST(TrunelVSTParameters, AnAutomatedValueOutsideZeroToOneGivesThePluginsOwnValue)
{
    PlayingPlugin playing("Automation");
    TrunelVST& module = *playing.module;
    playing.bench.setParameter(2, 0.25);
    ASSERT_FLOAT_EQ(module.getPluginParameter(2), 0.25f);
    // Automation is not sent back, so the plug-in keeps 0.25 throughout. After 0.75 was taken,
    // 3.2136 therefore gives 0.25 and not 0.75. Valid and invalid values alternate so that each
    // fallback has to replace a different value, and both ends, 0.0 and 1.0, count as valid.
    const struct
    {
        float sent;
        double taken;
    } cases[] = {{0.75f, 0.75}, {3.2136f, 0.25}, {1.0f, 1.0},
                 {-0.5f, 0.25}, {0.0f, 0.0},     {std::nanf(""), 0.25}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.sent);
        module.dispatch(effVendorSpecific, 1, 2, nullptr, test.sent);
        EXPECT_DOUBLE_EQ(valueOf(module.getParameter(2)), test.taken);
    }
}

TEST(TrunelVSTParameters, ThePluginsDisplayTextAndUnitAreShown)
{
    PlayingPlugin playing("Automation");
    std::string text;
    playing.module->getDisplayValue(playing.module->getParameter(1), text);
    EXPECT_EQ(text, "-6.0 (dB)");
    std::string own;
    Parameter* plain = playing.module->getParameter(0);
    playing.module->getDisplayValue(plain, text);
    // The qualified call skips the module's override: a parameter for which the plug-in has no
    // text of its own must read exactly as the base class formats it.
    playing.module->ParameterSource::getDisplayValue(plain, own);
    EXPECT_EQ(text, own);
}

TEST(TrunelVSTParameters, AListRequestAddsAndRemovesParametersThatThenTakeValues)
{
    PlayingPlugin playing("ParameterList");
    TrunelVST& module = *playing.module;
    // The first id travels in the value argument and the count in the float. A negative count
    // removes that many parameters, so (2, -3) takes away 2, 3 and 4; a positive one adds.
    auto request = [&](int32_t first, int32_t count)
    { module.dispatch(effVendorSpecific, 5, first, nullptr, float(count)); };
    Parameter* kept = module.getParameter(6);

    request(2, -3);
    for (int32_t id : {2, 3, 4})
        EXPECT_EQ(module.getParameter(id), nullptr) << id;
    EXPECT_NE(module.getParameter(1), nullptr);
    EXPECT_NE(module.getParameter(5), nullptr);
    // Parameter 0 survives a request to remove it.
    request(0, -1);
    EXPECT_NE(module.getParameter(0), nullptr);

    request(10, 2);
    request(6, 1);
    // Three went and two came; the request for 6, which exists already, adds nothing and keeps the
    // same object.
    EXPECT_EQ(module.getNumParameters(), 8);
    ASSERT_NE(module.getParameter(10), nullptr);
    ASSERT_NE(module.getParameter(11), nullptr);
    EXPECT_EQ(module.getParameter(10)->getName(), "Param 10");
    EXPECT_TRUE(ParameterPool::instance().isRegistered(module.getParameter(11)));
    EXPECT_EQ(module.getParameter(6), kept);

    playing.holder.clearJournal();
    playing.bench.setParameter(11, 0.3);
    EXPECT_EQ(journalWith(playing.holder.journal(), "setParameter "),
              (std::vector<std::string>{"setParameter 11 0.3"}));
    // Loaded values reach the added ones too; the ones the plug-in holds
    // already are not sent again.
    module.setParameterFloat(module.getParameter(10), 0.5f);
    playing.holder.clearJournal();
    // Sends again only what differs: 10 was changed on the module's side alone, whereas the
    // plug-in already holds 0.3 for 11.
    module.parameterUpdate(BuiltinParameter::ChannelsCreated, nullptr);
    EXPECT_TRUE(journalHas(playing.holder.journal(), "setParameter 10 0.5"));
    EXPECT_FALSE(journalHas(playing.holder.journal(), "setParameter 11 0.3"));
}

TEST(TrunelVSTParameters, AListRequestFromThePluginsThreadIsCarriedOutOnTheGUIThread)
{
    PlayingPlugin playing("ParameterList");
    TrunelVST& module = *playing.module;
    std::thread pluginThread(
        [&]
        {
            module.dispatch(effVendorSpecific, 5, 3, nullptr, -2.0f);
            module.dispatch(effVendorSpecific, 5, 20, nullptr, 1.0f);
        });
    pluginThread.join();
    // The thread has ended by now, so an unchanged list proves that the requests were queued and
    // not just slow. They take effect in deliverCommands.
    EXPECT_NE(module.getParameter(3), nullptr);
    EXPECT_EQ(module.getParameter(20), nullptr);
    EXPECT_GE(playing.bench.deliverCommands(), 2u);
    EXPECT_EQ(module.getParameter(3), nullptr);
    EXPECT_EQ(module.getParameter(4), nullptr);
    ASSERT_NE(module.getParameter(20), nullptr);
    EXPECT_TRUE(ParameterPool::instance().isRegistered(module.getParameter(20)));
}

TEST(TrunelVSTParameters, PinsAnswerFromTheConfigurationOrTheCables)
{
    {
        SCOPED_TRACE("a configuration of 2 x 2");
        PlayingPlugin playing(
            "Gain", [](const LoadedPlugin&) {}, 256, "1416852545_2_2",
            [](ClockedVST& module) { module.setIOConfiguration(2, 2); });
        TrunelVST& module = *playing.module;
        // An answer of 0 means connected. Pins count from zero, so with two channels pin 1 is the
        // last one and pin 2 does not exist. The float selects inputs (0) or outputs (1).
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 1, nullptr, 0.0f), 0);
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 2, nullptr, 0.0f), 1);
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 1, nullptr, 1.0f), 0);
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 2, nullptr, 1.0f), 1);
    }
    {
        SCOPED_TRACE("dynamic pins");
        PlayingPlugin playing("Gain");
        TrunelVST& module = *playing.module;
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 0, nullptr, 1.0f), 0);
        // Until this request each pin counts as connected; from here on the answer follows the
        // cables, so output 0 reads 1 until it is cabled below.
        EXPECT_EQ(module.dispatch(effVendorSpecific, 4), 1);
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 0, nullptr, 1.0f), 1);
        module.channelConnectionOperation(1, 0, 0);
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 0, nullptr, 1.0f), 0);
        LogCapture log;
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 9, nullptr, 1.0f), 0);
        EXPECT_EQ(module.dispatch(effVendorSpecific, 3, 9, nullptr, 1.0f), 0);
        EXPECT_EQ(log.count("VST: TestPlugin SHOULD NOT ASK FOR idx:9 val:1"), 1u) << log.text();
    }
}

TEST(TrunelVSTParameters, AShellAsksForTheUniqueIdOfTheTypeIdentifier)
{
    const std::string path = testPluginPath("Recorder");
    LoadedPlugin holder(path, true);
    PluginModule loaded(path, "1886151033_2_2");
    ASSERT_TRUE(loaded.init());
    // Only the part of the identifier before the first underscore reaches the plug-in as the id.
    EXPECT_TRUE(journalHas(holder.journal(), "entry currentId 1886151033"));
}

// --- Programs ---

Parameter* selectorOf(TrunelVST& module)
{
    // Built-in parameters are looked up with the same call as the plug-in's own ids.
    return module.getParameter(BuiltinParameter::PresetNumber);
}

TEST(TrunelVSTPrograms, AnEmptyNameEndsTheListAndARefreshReportsItOnce)
{
    PlayingPlugin playing("Programs");
    TrunelVST& module = *playing.module;
    Parameter* selector = selectorOf(module);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getChoices(), (std::vector<std::string>{"Init", "Bright", "Dark"}));
    // The selector holds an index, so three programs give a maximum of 2.
    EXPECT_EQ(selector->getMax(), 2.0);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(module.hasProgramSelector());

    RecordingGUIBase generic;
    module.setGenericWindow(&generic);
    LogCapture log;
    module.refreshProgramList(true);
    module.refreshProgramList(false);
    EXPECT_EQ(log.count("VST: TestPlugin is saying there's more presets but return 0 presets."), 1u)
        << log.text();
    // Only the first refresh is compared: the window gets every name before the selection, as an
    // index needs its entry to exist.
    EXPECT_EQ(std::vector<std::string>(generic.calls.begin(), generic.calls.begin() + 4),
              (std::vector<std::string>{"add Init", "add Bright", "add Dark", "select 0"}));
    EXPECT_EQ(selector->getChoices().size(), 3u);
    module.setGenericWindow(nullptr);
}

TEST(TrunelVSTPrograms, RefusedIndexedNamesAreReadBySwitchingAndThePluginGoesBack)
{
    PlayingPlugin playing("Programs",
                          [](const LoadedPlugin& p)
                          {
                              p.configure("refuseIndexed", 1);
                              // Reading names by switching moves the plug-in through its programs.
                              // Starting at 2 and not at the first program makes a forgotten way
                              // back visible.
                              p.configure("current", 2);
                          });
    EXPECT_EQ(selectorOf(*playing.module)->getChoices(),
              (std::vector<std::string>{"Init", "Bright", "Dark"}));
    EXPECT_EQ(playing.holder.value("currentProgram"), 2);
}

TEST(TrunelVSTPrograms, SelectingTheCurrentProgramSendsNothing)
{
    PlayingPlugin playing("Programs");
    // Program 0 is current after loading, so this must not reach the plug-in, where a needless
    // switch could discard edits.
    playing.bench.setParameter(BuiltinParameter::PresetNumber, 0.0);
    EXPECT_TRUE(journalWith(playing.holder.journal(), "dispatch effSetProgram").empty());
    playing.bench.setParameter(BuiltinParameter::PresetNumber, 2.0);
    EXPECT_EQ(journalWith(playing.holder.journal(), "dispatch effSetProgram"),
              (std::vector<std::string>{"dispatch effSetProgram 0 2 0 resvd1 set"}));
    EXPECT_EQ(playing.holder.value("currentProgram"), 2);
}

TEST(TrunelVSTPrograms, WithoutProgramsTheSelectorIsHiddenAndUnregistered)
{
    PlayingPlugin playing("Programs", [](const LoadedPlugin& p) { p.configure("programs", 0); });
    Parameter* selector = selectorOf(*playing.module);
    // The selector object exists even without programs; it is only hidden, disabled and, after the
    // refresh, absent from the pool.
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(selector->isVisible());
    EXPECT_FALSE(selector->isEnabled());
    EXPECT_FALSE(playing.module->hasProgramSelector());
    playing.module->refreshProgramList(true);
    EXPECT_FALSE(ParameterPool::instance().isRegistered(selector));
    EXPECT_FALSE(playing.module->hasProgramSelector());
}

} // namespace
} // namespace zentor::test
