// The module and group entries of the context menus over the real scene,
// history and commands: the DSP adapter entries, the polyphonic adapter,
// saving a group file, colours, processing modes and read-only groups.

#include "MenuDoubles.h"
#include "SceneGestureFixture.h"

#include "canvas/commands/Clipboard.h"
#include "canvas/menus/ModuleMenuCommands.h"
#include "canvas/menus/PatchMenus.h"
#include "foundation/FileUtilities.h"
#include "model/polyphony/DSPAdapter.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "model/polyphony/VoiceCloner.h"
#include "serialization/VoiceDocumentCloner.h"
#include "serialization/XMLSerializer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

namespace MenuId = canvas::MenuId;

// A box that declares it can run at one sample per block. The flag is joined to those BoxModule
// has set, so its other abilities stay.
class OneSampleBox : public BoxModule
{
public:
    OneSampleBox() { setCapabilityFlags(getCapabilityFlags() | TrunelFlags::OneSampleBlock); }
};

// A box without the processing mode ability: the mask removes that single flag and leaves the
// rest.
class FixedModeBox : public BoxModule
{
public:
    FixedModeBox() { setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::ProcessingMode); }
};

class ModuleMenus : public SceneGestureTest
{
protected:
    ModuleMenus()
    {
        // Four global ports get the addresses of members of this fixture. The destructor resets
        // each of them to null before the members go.
        VoiceCloner::install(&cloner);
        canvas::setClipboard(&clipboard);
        canvas::setMediaPoolPaths(&pool);
        canvas::setGroupCatalog(&catalog);
        context.scene = scene.get();
        context.instance = &instance;
        context.group = root;
        context.errorBox = [this](const std::string& text) { errors.push_back(text); };
        context.dialogs = &dialogs;
        context.menus = &menus;
    }
    ~ModuleMenus() override
    {
        // History, scene and root are released while the cloner, clipboard, pool and catalog are
        // still installed, so anything their cleanup asks for is there. The ports are cleared
        // after that.
        processor().clear();
        history.clear();
        scene.reset();
        rootHandle.reset();
        canvas::setGroupCatalog(nullptr);
        canvas::setMediaPoolPaths(nullptr);
        canvas::setClipboard(nullptr);
        VoiceCloner::install(nullptr);
    }

    void select(std::initializer_list<const Trunel*> modules)
    {
        scene->unselectAll();
        for (canvas::GLObject* object : selectionOf(modules))
            object->setSelected(true);
    }
    void run(int id) { canvas::onModuleCommand(id, context); }
    // A group on the root with a box inside, drawn on the scene.
    TrunelGroup& drawnGroup(const std::string& name, int32_t audioIn, int32_t audioOut, int32_t midiIn,
                            int32_t spectralIn = 0, float x = 0.0f, bool inner = true)
    {
        // Channels and position are set before the bodies are made, so the boxes on the scene are
        // built from the final values. MIDI output and the last three counts stay zero.
        TrunelGroup& made = group(name);
        made.setChannels(audioIn, audioOut, midiIn, 0, spectralIn, 0, 0, 0);
        made.setGeometry(Geometry{x, 0, 0, 0}, 0);
        canvas::createTrunelBodies(scene.get(), &made, 100.0, 20.0, Vec3f(x, 0, 0));
        // The inner box can be left out so that a test decides exactly what the group contains, as
        // the one sample tests do.
        if (inner)
            box(name + " inner", 0, 0, &made);
        return made;
    }
    // Makes a module of a given type, which needs a default constructor, and hands it to the
    // group. The returned reference stays usable while the module exists.
    template <typename T> T& adopt(const std::string& name, TrunelGroup& into, float x = 0.0f)
    {
        auto* made = new T();
        made->setName(name);
        EXPECT_TRUE(made->init(&instance, into.getDSPInfo()));
        EXPECT_TRUE(into.addTrunel(made));
        // Draws the module when its group is the one the scene shows; a module put inside another
        // group gets no box.
        if (scene->getGroup() == &into)
            canvas::createTrunelBodies(scene.get(), made, 100.0, 20.0, Vec3f(x, 0, 0));
        return *made;
    }
    // Picks the root's modules of one type, so an empty result means that no adapter or polyphonic
    // module was made there.
    template <typename T> std::vector<T*> rootModules() const
    {
        std::vector<std::string> ids;
        root->getTrunelIds(ids);
        std::vector<T*> found;
        for (const std::string& id : ids)
            if (auto* module = dynamic_cast<T*>(root->findTrunel(id)))
                found.push_back(module);
        return found;
    }
    // Gives false both for a missing parameter and for a failed change, which lets the caller
    // assert on a single value.
    static bool readOnly(TrunelGroup& group, bool on)
    {
        Parameter* parameter = group.getParameter(GroupParameter::ReadOnly);
        return parameter && group.setParameterBool(parameter, on);
    }

    VoiceDocumentCloner cloner;
    canvas::MemoryClipboard clipboard;
    ListedPool pool;
    RecordingCatalog catalog;
    ScriptedDialogs dialogs;
    canvas::PatchMenus menus;
    canvas::MenuCommandContext context;
    std::vector<std::string> errors;
};

// Turns a factor into its menu id by searching the eight entries of the table, so the tests do not
// depend on their order. The exact comparison needs a factor written as it is in the table; others
// give 0.
constexpr int factorEntry(double factor)
{
    for (int k = 0; k < 8; ++k)
        if (canvas::sampleRateFactors[k] == factor)
            return MenuId::factorFirst + k;
    return 0;
}

TEST_F(ModuleMenus, OneSampleAdapterListsTheModulesThatCannotRunAtOneSample)
{
    TrunelGroup& group = drawnGroup("G", 1, 1, 0, 0, 0.0f, false);
    // A declares the one sample ability and B does not, so B alone is listed: the heading, a blank
    // line, then one name per line.
    adopt<OneSampleBox>("A", group);
    box("B", 0, 0, &group);
    select({&group});
    const size_t steps = processor().size();
    run(MenuId::oneSampleAdapter);
    ASSERT_EQ(errors,
              (std::vector<std::string>{
                  "These trunels cannot run at 1 sample. Please remove them from the group.\n\nB\n"}));
    EXPECT_EQ(processor().size(), steps);
    EXPECT_TRUE(rootModules<DSPAdapter>().empty());
}

TEST_F(ModuleMenus, AFactorEntryRefusesAGroupWithSpectralChannels)
{
    // The last argument is one spectral input. The audio channels are fine on their own, so the
    // refusal comes from that input.
    TrunelGroup& spectral = drawnGroup("Spectral", 1, 1, 0, 1);
    select({&spectral});
    run(factorEntry(2.0));
    EXPECT_EQ(errors,
              (std::vector<std::string>{"DSP Adapter only supports audio and MIDI inputs and outputs"}));
    EXPECT_TRUE(rootModules<DSPAdapter>().empty());
}

TEST_F(ModuleMenus, FactorEntriesOnAResamplingAdapterUnadaptOrChangeTheFactor)
{
    TrunelGroup& group = drawnGroup("G", 1, 2, 0);
    select({&group});
    run(factorEntry(4.0));
    ASSERT_EQ(rootModules<DSPAdapter>().size(), 1u);
    // Stays bound to the same adapter, so reading 2.0 from it later shows that the factor was
    // changed in place and not by building a new adapter.
    DSPAdapter& adapter = *rootModules<DSPAdapter>().front();
    EXPECT_EQ(adapter.getSampleRateFactor(), 4.0);

    // Another factor: at once and outside the history.
    select({&adapter});
    const size_t steps = processor().size();
    run(factorEntry(2.0));
    EXPECT_EQ(adapter.getSampleRateFactor(), 2.0);
    EXPECT_EQ(processor().size(), steps);
    EXPECT_TRUE(errors.empty());

    // The adapter's own factor unwraps the group, undoably.
    select({&adapter});
    // The factor is 2.0 by now, so the same entry that set it a moment ago acts as a switch that
    // removes the adapter.
    run(factorEntry(2.0));
    EXPECT_TRUE(rootModules<DSPAdapter>().empty());
    // Compares addresses: the group that comes back is the very object that was wrapped, not a
    // copy.
    EXPECT_EQ(root->findTrunel(group.getUID()), &group);
    EXPECT_EQ(processor().size(), steps + 1);
    ASSERT_TRUE(processor().undo());
    EXPECT_EQ(rootModules<DSPAdapter>().size(), 1u);
}

TEST_F(ModuleMenus, OnAOneSampleAdapterOnlyTheOneSampleEntryActs)
{
    TrunelGroup& group = drawnGroup("G", 1, 1, 0, 0, 0.0f, false);
    // The group holds nothing but a box able to run at one sample, so the adapter is made and not
    // refused as in the test above.
    adopt<OneSampleBox>("Only", group);
    select({&group});
    run(MenuId::oneSampleAdapter);
    ASSERT_EQ(rootModules<DSPAdapter>().size(), 1u);
    DSPAdapter& adapter = *rootModules<DSPAdapter>().front();
    EXPECT_FALSE(adapter.isResampling());

    const size_t steps = processor().size();
    for (int id = MenuId::factorFirst; id <= MenuId::factorLast; ++id)
    {
        // Selected again before each entry, so that an entry without effect cannot be explained by
        // a selection lost to the one before.
        select({&adapter});
        run(id);
    }
    EXPECT_EQ(rootModules<DSPAdapter>().size(), 1u);
    EXPECT_EQ(processor().size(), steps);

    select({&adapter});
    run(MenuId::oneSampleAdapter);
    EXPECT_TRUE(rootModules<DSPAdapter>().empty());
    EXPECT_EQ(root->findTrunel(group.getUID()), &group);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ModuleMenus, PolyphonicAdapterAsksOnceAndActsByTheResult)
{
    TrunelGroup& first = drawnGroup("First", 0, 2, 1, 0, 0);
    // Plain has an audio input and no MIDI input, unlike the other two. It is selected along with
    // them and must come through unwrapped.
    TrunelGroup& plain = drawnGroup("Plain", 1, 1, 0, 0, 200);
    TrunelGroup& second = drawnGroup("Second", 0, 3, 1, 0, 400);
    dialogs.polyphony = {3, 1, 2, true};

    // Cancel changes nothing.
    select({&plain, &first, &second});
    const size_t steps = processor().size();
    run(MenuId::polyphonicAdapter);
    // Plain stands first in the selection list, yet the dialog is asked about First, so groups
    // that do not qualify are passed over before asking.
    EXPECT_EQ(dialogs.polyphonyAsked, (std::vector<std::string>{"First"}));
    EXPECT_EQ(processor().size(), steps);

    dialogs.polyphonyResult = canvas::DialogResult::ok;
    select({&plain, &first, &second});
    run(MenuId::polyphonicAdapter);
    // One question from the cancelled run and one from this run, although two groups are wrapped:
    // the same settings serve both.
    EXPECT_EQ(dialogs.polyphonyAsked.size(), 2u);
    const std::vector<PolyphonicTrunel*> polyphonic = rootModules<PolyphonicTrunel>();
    ASSERT_EQ(polyphonic.size(), 2u);
    EXPECT_EQ(root->findTrunel(plain.getUID()), &plain);
    // Each wrapped group is its own undo step, two in all.
    EXPECT_EQ(processor().size(), steps + 2);

    // UnPolyphonize takes back the polyphonic module and leaves a group alone.
    TrunelGroup& third = drawnGroup("Third", 0, 2, 1, 0, 600);
    dialogs.polyphonyResult = canvas::DialogResult::unpolyphonize;
    select({polyphonic[0], &third});
    run(MenuId::polyphonicAdapter);
    EXPECT_EQ(rootModules<PolyphonicTrunel>().size(), 1u);
    EXPECT_EQ(root->findTrunel(third.getUID()), &third);
    EXPECT_EQ(processor().size(), steps + 3);
}

TEST_F(ModuleMenus, SavingAGroupNamesItAfterTheFileAndWritesAGroupDocument)
{
    TempFolder folder;
    // Both kinds of slash in the name would split a file path, so the proposed file name carries
    // an underscore for each.
    TrunelGroup& group = drawnGroup("In/Out\\Mix", 1, 1, 0);
    // The source text yields a backslash followed by the letter t, not a tab. That pair is the
    // separator: the part before it is kept and the part after it becomes the new name, so
    // Synths\tOld turns into Synths\tBass.
    group.setDisplayPath("Synths\\tOld");
    dialogs.groupPath = folder.path() + "/Bass.tgrp";
    select({&group});
    run(MenuId::saveSelectedGroup);
    instance.OnIdle(0.0);

    EXPECT_EQ(dialogs.proposedNames, (std::vector<std::string>{"In_Out_Mix.tgrp"}));
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(group.getTypeId(), "com.zentor.groups.Bass");
    EXPECT_EQ(group.getName(), "Bass");
    EXPECT_EQ(group.getDisplayPath(), "Synths\\tBass");
    EXPECT_EQ(catalog.files, (std::vector<std::string>{dialogs.groupPath}));
    ASSERT_TRUE(fileExists(dialogs.groupPath));
    XMLSerializer reader;
    // Reads the file as a group document. The one module found inside is the inner box that
    // drawnGroup put there.
    reader.setWholeDocument(false);
    std::unique_ptr<GroupHandle> loaded = reader.load(dialogs.groupPath, &instance, nullptr);
    ASSERT_TRUE(loaded && loaded->get());
    std::vector<std::string> inside;
    loaded->get()->getTrunelIds(inside);
    EXPECT_EQ(inside.size(), 1u);

    // A display path without the separator stays; a full pool asks first.
    group.setDisplayPath("Plain");
    // One entry in the pool is enough to bring up the question; with the empty list above none was
    // asked. The preset answer is yes.
    pool.paths = {"/tmp/a.wav"};
    dialogs.groupPath = folder.path() + "/Lead.tgrp";
    run(MenuId::saveSelectedGroup);
    EXPECT_EQ(dialogs.questions,
              (std::vector<std::string>{"Confirm: Keep references to Mediapool entries in the group?"}));
    EXPECT_EQ(group.getDisplayPath(), "Plain");
    EXPECT_EQ(group.getTypeId(), "com.zentor.groups.Lead");

    // An empty path is refused; a cancelled chooser ends quietly.
    dialogs.groupPath.clear();
    run(MenuId::saveSelectedGroup);
    EXPECT_EQ(errors, (std::vector<std::string>{"Invalid file name"}));
    // The path is still empty from the case before, so the cancel has to be noticed before the
    // path is looked at, or a second error would be added.
    dialogs.groupFileOk = false;
    run(MenuId::saveSelectedGroup);
    EXPECT_EQ(errors.size(), 1u);
    // The files saved as Bass and Lead; neither the refused nor the cancelled attempt reached the
    // catalog.
    EXPECT_EQ(catalog.files.size(), 2u);
}

TEST_F(ModuleMenus, ChangeColourStartsOnTheFirstCustomColourElseGrey)
{
    BoxModule& a = box("A", 0, 0);
    BoxModule& b = box("B", 200, 0);
    BoxModule& c = box("C", 400, 0);
    struct Case
    {
        bool custom;
        canvas::ByteColour start;
    };
    dialogs.colourOk = false;
    // The second case is B's colour in bytes with the fraction cut off: 0.5 * 255 = 127.5 gives
    // 127, 1.0 gives 255 and 0.2 gives 51. B stands between two modules without a colour, so the
    // search has to go past A.
    for (const Case& k : {Case{false, {128, 128, 128}}, Case{true, {127, 255, 51}}})
    {
        if (k.custom)
            b.setCustomColour(0.5f, 1.0f, 0.2f, 1.0f);
        dialogs.colourStarts.clear();
        select({&a, &b, &c});
        run(MenuId::changeColour);
        ASSERT_EQ(dialogs.colourStarts.size(), 1u);
        EXPECT_EQ(dialogs.colourStarts[0].red, k.start.red);
        EXPECT_EQ(dialogs.colourStarts[0].green, k.start.green);
        EXPECT_EQ(dialogs.colourStarts[0].blue, k.start.blue);
    }
    // Cancelled: nothing; OK: the chosen colour, undoably.
    EXPECT_FALSE(c.hasCustomColour());
    const size_t steps = processor().size();
    dialogs.colourOk = true;
    // The three boxes are still selected from the last case. Colouring them all counts as one
    // step, and the red byte 10 is stored as 10 / 255, about 0.039.
    run(MenuId::changeColour);
    ASSERT_TRUE(c.hasCustomColour());
    EXPECT_NEAR(c.getCustomColour().r, 10 / 255.0, 1e-3);
    EXPECT_EQ(processor().size(), steps + 1);
    run(MenuId::resetColour);
    EXPECT_FALSE(a.hasCustomColour());
    EXPECT_FALSE(c.hasCustomColour());

    // Nothing selected: no dialog.
    scene->unselectAll();
    dialogs.colourStarts.clear();
    run(MenuId::changeColour);
    EXPECT_TRUE(dialogs.colourStarts.empty());
}

TEST_F(ModuleMenus, ProcessingModeEntriesSetTheModeAndUseFadesToggles)
{
    BoxModule& a = box("A", 0, 0);
    FixedModeBox& fixed = adopt<FixedModeBox>("Fixed", *root, 200);
    // A goes through modes 1, 2 and back to 0, while the box without the ability stays at 0
    // throughout. Ending on processing also leaves A in its normal mode.
    for (const auto& [id, mode] : {std::pair{MenuId::mute, 1}, {MenuId::bypass, 2}, {MenuId::processing, 0}})
    {
        select({&a, &fixed});
        run(id);
        EXPECT_EQ(a.getProcessingMode(), mode) << id;
        EXPECT_EQ(fixed.getProcessingMode(), 0) << id;
    }
    const bool fades = a.getUseFades();
    run(MenuId::useFades);
    EXPECT_EQ(a.getUseFades(), !fades);
    // Starts with the old value, so the check fails if getValue writes nothing. It makes sure that
    // the parameter follows the flag.
    bool parameter = fades;
    a.getParameter(BuiltinParameter::UseFades)->getValue(parameter);
    EXPECT_EQ(parameter, !fades);
    run(MenuId::useFades);
    EXPECT_EQ(a.getUseFades(), fades);
}

TEST_F(ModuleMenus, AReadOnlyGroupIgnoresPropertiesParametersAndExpand)
{
    TrunelGroup& group = drawnGroup("Locked", 1, 1, 0);
    RecordingCanvas* shownOn = &canvas;
    // The locked pass has to come first: the unlocked one records a dialog and puts the group on
    // the canvas, and neither is undone before the next pass.
    for (bool locked : {true, false})
    {
        ASSERT_TRUE(readOnly(group, locked));
        select({&group});
        run(MenuId::groupParameters);
        // Selected afresh so that expand has the group to act on whatever the previous command did
        // to the selection.
        select({&group});
        run(MenuId::expand);
        EXPECT_EQ(dialogs.parametersAsked.size(), locked ? 0u : 1u);
        EXPECT_EQ(shownOn->shown == &group, !locked);
    }
}

} // namespace

} // namespace zentor::test
