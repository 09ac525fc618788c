// The pages' decisions over a recording store: what "Apply" writes, logs,
// flushes and starts, and what a page shows for what is stored.

#include "PreferenceFakes.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zentor::test
{

namespace
{

using Writes = std::vector<std::string>;

// The six pages over one store, in the dialog's order.
struct AllPages
{
    // Members are built in the order they are declared, so the three recorders exist before the
    // pages that are handed references to them. 48000 and 256 are the rate and block size given to
    // the DSP page as the running ones.
    explicit AllPages(FakeStore& store, bool slave = false)
        : resetter(store), ui(store, effects, {"default", "Dark"}), vst(store, plugins), rewire(store, slave),
          disk(store), dsp(store, resetter, slave, 48000, 256), midi(store)
    {
    }
    // The pointers lead into this object, so the list is good only while it lives. The order
    // matters to the tests: the writes come out page by page in this order.
    std::vector<PaneSettings*> pages() { return {&ui, &vst, &rewire, &disk, &dsp, &midi}; }

    // The recorders have to stay declared above the pages. Moved below, they would be built after
    // the pages that refer to them and destroyed before them.
    RecordingResetter resetter;
    RecordingPlugins plugins;
    RecordingUI effects;
    UISettings ui;
    VSTSettings vst;
    ReWireSettings rewire;
    DiskSettings disk;
    DSPSettings dsp;
    MIDISettings midi;
};

} // namespace

// Both halves share one store. The first half leaves it without a write, which is why the second
// can start from unset values and compare the whole list of writes instead of only the new ones.
TEST(PreferencesApply, NothingChangedWritesLogsAndFlushesNothingAndChangesOnTwoPagesLogOnce)
{
    FakeStore store;
    {
        AllPages pages(store);
        // The capture starts after the pages are built, so the empty text speaks for the apply
        // alone and not for the building.
        LogCapture log;
        EXPECT_FALSE(applyPreferences(pages.pages(), store));
        EXPECT_EQ(store.writes, Writes{});
        EXPECT_EQ(store.flushes, 0);
        EXPECT_EQ(log.text(), "");
        EXPECT_TRUE(pages.resetter.calls.empty());
        // The two counters are added so that one comparison shows that neither a rescan nor a
        // relist was asked for.
        EXPECT_EQ(pages.plugins.rescans + pages.plugins.relists, 0);
        EXPECT_TRUE(pages.effects.steps.empty());
    }
    {
        AllPages pages(store);
        // The tips box is ticked when nothing is stored, so unticking it is a real change. The
        // second edit is made on the last page, to have changes on two pages that are not
        // neighbours.
        pages.ui.showTips.setTicked(false);
        pages.midi.roundToNextBar.setTicked(true);
        // A box changed and changed back is no change.
        pages.ui.autoProcess.setTicked(false);
        pages.ui.autoProcess.setTicked(true);
        LogCapture log;
        EXPECT_TRUE(applyPreferences(pages.pages(), store));
        // The full list is compared, so this also proves that the autoProcess box, changed and
        // changed back, wrote nothing. The UI write precedes the MIDI write because pages() names
        // the UI page first.
        EXPECT_EQ(store.writes, (Writes{"Application.showTips=0", "MIDI.roundMIDIFilesToNextBar=1"}));
        // Two pages changed, yet there is one log line and one flush: both belong to the whole
        // apply and not to a page.
        EXPECT_EQ(log.count("Preferences.apply change detected"), 1u);
        EXPECT_EQ(store.flushes, 1);
    }
}

// The bar separates folders and never leads or doubles: an empty list becomes just the folder, and
// "/a|" plus "/b" gives "/a|/b" and not "/a||/b". An empty choice returns the list as it was.
TEST(PreferencesAddFolder, TheChosenFolderJoinsTheListWithOneBar)
{
    struct Case
    {
        const char* list;
        const char* chosen;
        const char* result;
    };
    for (const Case& c :
         {Case{"", "/a", "/a"}, Case{"/a", "/b", "/a|/b"}, Case{"/a|", "/b", "/a|/b"}, Case{"/a", "", "/a"}})
        EXPECT_EQ(addFolderToList(c.list, c.chosen), c.result) << "'" << c.list << "' + '" << c.chosen << "'";
}

// Each row builds a page over its own store, edits it, applies once and compares the writes in
// order and the reset calls field by field. Dither and the reset method are written without a
// reset; a change of rate, block size or an FFT row brings exactly one.
TEST(PreferencesDSP, OnlyRateBlockAndFFTChangesResetAndTheMethodIsWrittenFirst)
{
    struct Case
    {
        const char* what;
        // These values are put into the store before the page is built, since a page takes what it
        // shows from the store at that moment.
        std::map<std::string, int32_t> stored;
        bool slave;
        std::function<void(DSPSettings&)> edit;
        Writes writes;
        // Empty: no reset.
        std::vector<ResetCall> resets;
    };
    // Selects a row by its text, so the cases don't depend on row numbers. A text that is not in
    // the list leaves the selection alone, and the case then fails on its missing write.
    const auto pick = [](ChoiceSetting& choice, const char* text)
    {
        for (size_t i = 0; i < choice.texts.size(); ++i)
            if (choice.texts[i] == text)
                choice.current = static_cast<int>(i);
    };
    // A reset lists rate, block size, FFT size, overlap, precision, pause and method. The method
    // is 0 in the row that also writes DSP.useOldResetDSP=0, and -1 in the rows where that key is
    // neither stored nor written. In the row with 44056 and 100 stored, the reset gets the running
    // 48000 and 256, and neither stored value is written over.
    const Case cases[] = {
        {"dither alone",
         {},
         false,
         [](DSPSettings& d) { d.ditherAudioOutput.setTicked(true); },
         {"DSP.ditherAudioOutput=1"},
         {}},
        {"faster alone",
         {},
         false,
         [](DSPSettings& d) { d.fasterChanges.setTicked(true); },
         {"DSP.useOldResetDSP=0"},
         {}},
        {"FFT size with faster",
         {},
         false,
         [&](DSPSettings& d)
         {
             // The FFT size is picked before the box is ticked, and both must reach the store in a
             // single apply that makes a single reset.
             pick(d.fftSize, "2048");
             d.fasterChanges.setTicked(true);
         },
         {"DSP.FFTSize=2048", "DSP.useOldResetDSP=0"},
         {{48000, 256, 2048, 2, 0, true, 0}}},
        {"FFT alone, an unlisted rate stored",
         {{"DSP.sampleRate", 44056}, {"DSP.bufferSize", 100}},
         false,
         [&](DSPSettings& d) { pick(d.fftSize, "1024"); },
         {"DSP.FFTSize=1024"},
         {{48000, 256, 1024, 2, 0, true, -1}}},
        {"block size",
         {},
         false,
         [&](DSPSettings& d) { pick(d.bufferSize, "512"); },
         {"DSP.bufferSize=512"},
         {{48000, 512, 512, 2, 0, true, -1}}},
        {"rate and overlap",
         {},
         false,
         [&](DSPSettings& d)
         {
             // The row's text carries the unit, but the plain number 96000 is what gets written
             // and passed to the reset. The block size was not touched, so it stays at the running
             // 256.
             pick(d.sampleRate, "96000 Hz");
             pick(d.fftOverlap, "4");
         },
         {"DSP.sampleRate=96000", "DSP.FFTOverlap=4"},
         {{96000, 256, 512, 4, 0, true, -1}}},
        {"slave mode, FFT and precision",
         {},
         true,
         [&](DSPSettings& d)
         {
             // In slave mode the page has no rate or block rows, so the reset repeats the 48000
             // and 256 the page was built with. Precision goes along as 1.
             pick(d.fftSize, "4096");
             d.higherPrecision.setTicked(true);
         },
         {"DSP.FFTSize=4096", "DSP.FFTHigherPrecision=1"},
         {{48000, 256, 4096, 2, 1, true, -1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeStore store;
        // Has to come before the page is built; set later, the values would not be what the page
        // starts from.
        store.ints = c.stored;
        RecordingResetter resetter(store);
        DSPSettings dsp(store, resetter, c.slave, 48000, 256);
        c.edit(dsp);
        // True even in the rows without a reset: the result tells that a setting changed, not that
        // the audio was restarted.
        EXPECT_TRUE(dsp.apply());
        EXPECT_EQ(store.writes, c.writes);
        // Stops the test on a different count, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(resetter.calls.size(), c.resets.size());
        for (size_t i = 0; i < c.resets.size(); ++i)
        {
            const ResetCall& got = resetter.calls[i];
            const ResetCall& want = c.resets[i];
            EXPECT_EQ(got.sampleRate, want.sampleRate);
            EXPECT_EQ(got.blockSize, want.blockSize);
            EXPECT_EQ(got.fftSize, want.fftSize);
            EXPECT_EQ(got.overlap, want.overlap);
            EXPECT_EQ(got.precision, want.precision);
            EXPECT_EQ(got.pause, want.pause);
            EXPECT_EQ(got.oldMethod, want.oldMethod);
        }
    }
}

// What a page shows may differ from what is stored, and showing must not turn into writing. The
// store holds a rate and a method that the controls cannot represent, and both have to survive an
// apply.
TEST(PreferencesDSP, ShowsStoredValuesAndInSlaveModeOnlyTheFourFFTRows)
{
    FakeStore store;
    // 44056 is not among the 20 rates and is shown as "8000 Hz"; 512 is listed and shown as it is;
    // the method 2 leaves the "faster" box unticked.
    store.ints = {{"DSP.sampleRate", 44056}, {"DSP.bufferSize", 512}, {"DSP.useOldResetDSP", 2}};
    RecordingResetter resetter(store);
    DSPSettings full(store, resetter, false, 48000, 256);
    EXPECT_EQ(full.sampleRate.selectedText(), "8000 Hz");
    EXPECT_EQ(full.bufferSize.selectedText(), "512");
    EXPECT_EQ(full.fftSize.selectedText(), "512");
    EXPECT_EQ(full.fftOverlap.selectedText(), "2");
    EXPECT_EQ(full.sampleRate.texts.size(), 20u);
    EXPECT_FALSE(full.fasterChanges.ticked());
    // Ticked and unticked again, the box is where it began, so the apply must not replace the
    // stored 2 by another value for "unticked", nor 44056 by the 8000 on display.
    full.fasterChanges.setTicked(true);
    full.fasterChanges.setTicked(false);
    EXPECT_FALSE(full.apply());
    EXPECT_EQ(store.writes, Writes{});

    // Built over the same store as the full page, so the empty lists come from slave mode and not
    // from missing values.
    DSPSettings slave(store, resetter, true, 48000, 256);
    EXPECT_TRUE(slave.sampleRate.texts.empty());
    EXPECT_TRUE(slave.bufferSize.texts.empty());
    // The rows it shows are still there.
    EXPECT_EQ(slave.fftSize.texts.size(), 6u);
    // The dither setting is not among the rows a slave shows. Even when its value is changed, the
    // apply neither writes it nor reports a change.
    slave.ditherAudioOutput.setTicked(true);
    EXPECT_FALSE(slave.apply());
    EXPECT_EQ(store.writes, Writes{});
}

// The first block covers slave mode, where an apply has nothing to write. The rest follows one
// store through several pages, each built from what the one before left there.
TEST(PreferencesReWire, SlaveModeWritesNothingAndTheDeviceRowsKeepWhatTheyDoNotShow)
{
    {
        FakeStore store;
        ReWireSettings slave(store, true);
        EXPECT_TRUE(slave.isSlaveMode());
        EXPECT_FALSE(slave.apply());
        EXPECT_EQ(store.writes, Writes{});
    }
    FakeStore store;
    // 16 ports has no row of its own: the page shows "0". Applying without an edit must leave the
    // 16 in place, or opening and confirming the dialog would lose it.
    store.ints = {{"ReWireDevice.ReWireMIDIPorts", 16}};
    ReWireSettings rewire(store, false);
    EXPECT_EQ(rewire.midiPorts.selectedText(), "0");
    EXPECT_EQ(rewire.channels.selectedText(), "16");
    EXPECT_TRUE(rewire.mixerEnabled.ticked());
    EXPECT_TRUE(rewire.stereoChannels.ticked()) << "the device library pairs channels when unset";
    EXPECT_FALSE(rewire.apply());
    EXPECT_EQ(store.writes, Writes{});
    // Indexing the map would create a missing entry as 0, so 16 shows that the entry is still
    // there with its old value.
    EXPECT_EQ(store.ints["ReWireDevice.ReWireMIDIPorts"], 16);

    // Sets the row number, not the channel count: row 1 stands for 24, which is the number written
    // and logged.
    rewire.channels.current = 1;
    LogCapture log;
    EXPECT_TRUE(rewire.apply());
    EXPECT_EQ(store.writes, Writes{"ReWireDevice.ReWireChannels=24"});
    EXPECT_TRUE(log.contains("Rewire._numChannelsField modified to 24"));

    // The list is emptied so that the next comparison sees just the second page's writes. That
    // page reads 24 as its starting value and therefore does not write it again.
    store.writes.clear();
    ReWireSettings again(store, false);
    again.stereoChannels.setTicked(false);
    EXPECT_TRUE(again.apply());
    EXPECT_EQ(store.writes, Writes{"ReWireDevice.ReWireStereoChannels=0"});
    // An unset value shows as ticked, so this third page proves that a stored 0 is told apart from
    // no value.
    ReWireSettings stored(store, false);
    EXPECT_FALSE(stored.stereoChannels.ticked());
}

// The move takes place in the constructor, so it holds even if the user cancels. It copies only an
// older 1, and only while the newer key is unset: with 0 under the older key and 1 under the
// newer, the newer wins and nothing is written.
TEST(PreferencesReWire, TheOlderBridgeSettingMovesOverWhenThePageIsBuilt)
{
    struct Case
    {
        const char* what;
        std::map<std::string, int32_t> stored;
        Writes writes;
        bool ticked;
    };
    for (const Case& c :
         {Case{"older only", {{"/useAlternateBridge", 1}}, {"ReWireDevice.useAlternateBridge=1"}, true},
          Case{"older 0", {{"/useAlternateBridge", 0}}, {}, false},
          Case{"new one set", {{"/useAlternateBridge", 0}, {"ReWireDevice.useAlternateBridge", 1}}, {}, true},
          Case{"neither", {}, {}, false}})
    {
        SCOPED_TRACE(c.what);
        FakeStore store;
        store.ints = c.stored;
        // Built and never applied, as when the dialog is cancelled.
        ReWireSettings rewire(store, false);
        EXPECT_EQ(store.writes, c.writes);
        EXPECT_EQ(rewire.alternateBridge.ticked(), c.ticked);
        // The older key is neither removed by the move nor created by looking for it: the count is
        // 1 or 0, just as it was before.
        EXPECT_EQ(store.ints.count("/useAlternateBridge"), c.stored.count("/useAlternateBridge"));
    }
}

// A changed folder list calls for one rescan, and a sorting change made along with it adds no
// relist. Sorting alone relists without a rescan. The folders are read from "VST.path" while the
// newer key is unset, but written to "VST.path_x64".
TEST(PreferencesVST, FoldersRescanOnceSortingAloneRelists)
{
    struct Case
    {
        const char* what;
        bool editFolders;
        bool editSorting;
        // The order counts: the sorting is written before the folders, although the loop edits the
        // folders first.
        Writes writes;
        int rescans;
        int relists;
    };
    for (const Case& c :
         {Case{"nothing", false, false, {}, 0, 0},
          Case{"folders", true, false, {"VST.path_x64=/old|/new"}, 1, 0},
          Case{"folders and sorting", true, true, {"VST.sortCompanyNames=0", "VST.path_x64=/old|/new"}, 1, 0},
          Case{"sorting", false, true, {"VST.sortCompanyNames=0"}, 0, 1}})
    {
        SCOPED_TRACE(c.what);
        FakeStore store;
        // Only the older key is set. In the "sorting" row the page shows "/old" from it, and must
        // not copy it to the newer key, since the folders were not edited.
        store.strings = {{"VST.path", "/old"}};
        RecordingPlugins plugins;
        VSTSettings vst(store, plugins);
        EXPECT_EQ(vst.folders.initial, "/old");
        if (c.editFolders)
            vst.folders.current = addFolderToList(vst.folders.current, "/new");
        if (c.editSorting)
            vst.sortCompanyNames.setTicked(false);
        // The expected result is derived from the row: apply reports a change exactly when the row
        // expects a write.
        EXPECT_EQ(vst.apply(), !c.writes.empty());
        EXPECT_EQ(store.writes, c.writes);
        EXPECT_EQ(plugins.rescans, c.rescans);
        EXPECT_EQ(plugins.relists, c.relists);
        // The older key keeps its own list even after the edited one has been written under the
        // newer key.
        EXPECT_EQ(store.strings["VST.path"], "/old");
    }
    // With both keys set, the newer one decides what the page shows.
    FakeStore store;
    store.strings = {{"VST.path", "/old"}, {"VST.path_x64", "/new"}};
    RecordingPlugins plugins;
    EXPECT_EQ(VSTSettings(store, plugins).folders.initial, "/new");
}

// Both pages use one store, so the list of writes grows across them and is compared once, in the
// order of the applies.
TEST(PreferencesMIDIAndDisk, StoredValuesShownAndChoicesWritten)
{
    FakeStore store;
    // 2 is neither of the values a box stands for. It shows as unticked, and ticking the box
    // writes 1.
    store.ints = {{"MIDI.neverSubstituteDevice", 2}};
    MIDISettings midi(store);
    EXPECT_FALSE(midi.neverSubstitute.ticked());
    midi.neverSubstitute.setTicked(true);
    EXPECT_TRUE(midi.apply());

    DiskSettings disk(store);
    EXPECT_EQ(disk.waveFormatExtensible.selectedText(), "adaptive");
    // Row number and stored value are the same here: row 2 is written as 2.
    disk.waveFormatExtensible.current = 2;
    EXPECT_TRUE(disk.apply());
    EXPECT_EQ(store.writes, (Writes{"MIDI.neverSubstituteDevice=1", "DiskIO.wavex=2"}));

    // Set directly, past the list of writes. 7 has no row, so the page shows "never", and an
    // untouched apply does not report a change.
    store.ints["DiskIO.wavex"] = 7;
    DiskSettings other(store);
    EXPECT_EQ(other.waveFormatExtensible.selectedText(), "never");
    EXPECT_FALSE(other.apply());
}

// The first block checks an empty store; the table then checks the writes, the effects and the
// result of one apply for each edit.
TEST(PreferencesUI, DefaultsCableStyleAndWhatActsAtOnce)
{
    {
        FakeStore store;
        RecordingUI effects;
        // "default" is second in the list, so its selection shows that the skin is found by name
        // and not by taking the first row.
        UISettings ui(store, effects, {"Blue", "default"});
        EXPECT_TRUE(ui.showTips.ticked());
        EXPECT_TRUE(ui.autoProcess.ticked());
        EXPECT_TRUE(ui.floatingFrames.ticked());
        EXPECT_TRUE(ui.wheelZoom.ticked());
        EXPECT_FALSE(ui.regionalOptions.ticked());
        EXPECT_FALSE(ui.glAccelerated.ticked());
        EXPECT_EQ(ui.skin.selectedText(), "default");
        EXPECT_EQ(ui.cableStyle.selectedText(), "Curves");
    }
    struct Case
    {
        const char* what;
        std::function<void(UISettings&)> edit;
        // Not the same as "something was written": the wheel and resume rows write and act at
        // once, yet apply returns false for them.
        bool result;
        Writes writes;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"lines then curves",
         [](UISettings& u) { u.cableStyle.current = 0, u.cableStyle.current = 1; },
         false,
         {},
         {}},
        {"lines",
         [](UISettings& u) { u.cableStyle.current = 0; },
         true,
         {"GL.cableSteps=1"},
         {"segments:1", "redraw"}},
        {"wheel alone",
         [](UISettings& u) { u.wheelZoom.setTicked(false); },
         false,
         {"UI.mouseWheelAsZoom=0"},
         {"wheel:0"}},
        {"resume alone",
         [](UISettings& u) { u.restartAudioOnResume.setTicked(true); },
         false,
         {"Application.restartAudioOnResume=1"},
         {"resume:1"}},
        {"regional and graphics",
         [](UISettings& u)
         {
             // Edited in the opposite order from the expected writes and messages, which shows
             // that the page's own order counts and not the user's.
             u.glAccelerated.setTicked(true);
             u.regionalOptions.setTicked(true);
         },
         true,
         {"Application.userLocale=1", "GL.accelerated=1"},
         {"info:The new regional settings will be activated the next time you run Trunel",
          "info:The new graphics settings will be activated the next time you run Trunel"}},
        {"another skin",
         [](UISettings& u) { u.skin.current = 0; },
         true,
         {"Application.skinName=Blue"},
         {"load:Blue", "reload", "redraw"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeStore store;
        // 5 steps show as "Curves". Going to lines and back must leave the 5 alone, while choosing
        // lines writes 1.
        store.ints = {{"GL.cableSteps", 5}};
        RecordingUI effects;
        UISettings ui(store, effects, {"Blue", "default"});
        EXPECT_EQ(ui.cableStyle.selectedText(), "Curves");
        c.edit(ui);
        EXPECT_EQ(ui.apply(), c.result);
        EXPECT_EQ(store.writes, c.writes);
        EXPECT_EQ(effects.steps, c.steps);
        // Applies to the row that ends where it began: a write of some standard number for curves
        // would replace the user's 5.
        if (c.writes.empty())
            EXPECT_EQ(store.ints["GL.cableSteps"], 5);
    }
}

} // namespace zentor::test
