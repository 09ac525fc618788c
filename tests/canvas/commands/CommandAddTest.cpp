/*
 * Runs AddTrunelCommand through the undo history and checks what an add, an undo and a redo leave
 * behind in the group, the drawn boxes and cables, the parameter pool and the editor host. A test
 * usually builds a loose box, submits it through add() and then finds the module again by the
 * command's id, because undo removes the module and redo builds a new object. The preset tests put
 * files both on disk and in a fake service, below a user folder and a base folder, before the add
 * looks for them.
 */
#include "CommandFixture.h"

#include "canvas/commands/AddTrunelCommand.h"
#include "canvas/commands/LinkCommands.h"
#include "engine/DeviceManager.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Singleton.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "support/FakeEditorHost.h"
#include "support/FakePresetFileService.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

using canvas::AddTrunelCommand;
using canvas::DefaultPresetFolders;

class AddCommand : public CommandTest
{
protected:
    // Both folders lie below the fixture's own folder, so writePresets can cut that common prefix
    // off either of them.
    AddCommand() : folders{folder.path() + "/userdata", folder.path() + "/program"} {}

    // Submits the add of a loose box; returns the command, owned by the history.
    AddTrunelCommand* add(Trunel* module, TrunelGroup* into = nullptr)
    {
        // Without a group the box goes into the root.
        auto command = std::make_unique<AddTrunelCommand>(into ? *into : *root, module, instance, folders);
        // The raw pointer is taken before the move empties the unique_ptr. It is handed out only
        // when submit succeeds, since a command whose first do fails gets no history entry to own
        // it.
        AddTrunelCommand* kept = command.get();
        return history.submit(std::move(command), true) ? kept : nullptr;
    }
    Trunel* current(const AddTrunelCommand& command) const
    {
        // Looked up by id on each call: a module pointer taken before an undo is dead afterwards,
        // and the command's id may be a new one after a redo.
        return Trunel::findTrunelById(command.getTrunelId());
    }
    // A presets "file" with the named presets, on disk and in the fake service.
    void writePresets(const std::string& base, const std::string& typeId, std::vector<std::string> names)
    {
        // The base must begin with the fixture folder's path. With that folder at /t, the base
        // /t/userdata and the type id "x" give userdata/presets/default/x.tprs.
        const std::string relative =
            base.substr(folder.path().size() + 1) + "/presets/default/" + typeId + ".tprs";
        // The path returned by the write is also the key in the fake service, so the file on disk
        // and its contents there belong together.
        const std::string path = folder.write(relative, "presets");
        FakePresetFileService::File file{typeId, {}};
        for (const std::string& name : names)
            file.presets.push_back({name, false, {}, {}});
        presets.files[path] = file;
    }
    std::vector<std::string> presetNames(Trunel& module)
    {
        std::vector<std::string> names;
        module.getPresetNames(names);
        return names;
    }

    DefaultPresetFolders folders;
    FakePresetFileService presets;
    FakeEditorHost editors;
};

// The link, value, preset and editor all come after the add, so redo can bring them back only from
// what the undo recorded, not from the module as it was first submitted.
TEST_F(AddCommand, UndoAndRedoBringBackLinksValuesPresetsAndTheOpenEditor)
{
    BoxModule& source = box("Source", 0, 100);
    BoxModule* added = looseBox("Added", 40, -60);
    AddTrunelCommand* command = add(added);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(history.undoLabel(), "Undo Add trunel");
    ASSERT_EQ(bodiesOf(*added).size(), 1u);
    EXPECT_EQ(bodiesOf(*added)[0]->getPosition().x, 40.0f);

    // The link in the group and the cable in the scene are made separately here, and both have to
    // be gone after the undo and back after the redo.
    ASSERT_TRUE(root->linkTrunels({source.getUID(), 1, added->getUID(), 0}, true));
    new canvas::Cable(scene.get(), {source.getUID(), 1, added->getUID(), 0});
    added->setParameterDouble(added->getParameter(0), 8.5);
    added->addPreset(false, false);
    added->renamePreset(0, "Kept");
    added->showGUI(nullptr);
    ASSERT_TRUE(editors.isShown(added->getEditorContainer()));

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(current(*command), nullptr);
    EXPECT_TRUE(root->getLinks().empty());
    EXPECT_EQ(cableCount(), 0u);
    EXPECT_EQ(editors.liveContainers(), 0u);
    EXPECT_FALSE(command->getSavedSelection().empty());

    ASSERT_TRUE(history.redo());
    // From here on `added` must not be used: the undo took that object away, and the redo built
    // another one.
    Trunel* rebuilt = current(*command);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(root->findTrunel(command->getTrunelId()), rebuilt);
    EXPECT_TRUE(root->hasLink({source.getUID(), 1, command->getTrunelId(), 0}));
    EXPECT_EQ(cableCount(), 1u);
    EXPECT_EQ(bodiesOf(*rebuilt).size(), 1u);
    double level = 0.0;
    ASSERT_TRUE(rebuilt->getParameter(0)->getValue(level));
    EXPECT_DOUBLE_EQ(level, 8.5);
    EXPECT_EQ(presetNames(*rebuilt), std::vector<std::string>{"Kept"});
    ASSERT_NE(rebuilt->getEditorContainer(), nullptr);
    EXPECT_TRUE(editors.isShown(rebuilt->getEditorContainer()));

    // A second round trip goes on from the id the builder gave.
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.redo());
    EXPECT_NE(current(*command), nullptr);
}

TEST_F(AddCommand, RegistersTheParametersAndUndoUnregistersThem)
{
    BoxModule* added = looseBox("Added");
    AddTrunelCommand* command = add(added);
    ASSERT_NE(command, nullptr);
    // The lambda asks the command for its id at each call, so after the redo it counts under the
    // id valid then. It compares ids, not module pointers, and so never touches a module the undo
    // has removed.
    auto registered = [&]
    {
        size_t count = 0;
        for (Parameter* parameter : ParameterPool::instance().getParameters())
            if (parameter->getSource() && parameter->getSource()->getUID() == command->getTrunelId())
                ++count;
        return count;
    };
    EXPECT_GT(registered(), 0u);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(registered(), 0u);
    ASSERT_TRUE(history.redo());
    EXPECT_GT(registered(), 0u);
}

TEST_F(AddCommand, AddWhilePlayingStartsTheModuleOnce)
{
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    // Playback has to run before the add; the count of exactly one then rules out both a module
    // left standing still and one started twice.
    ASSERT_TRUE(devices.requestPlayStop(&instance, true));
    BoxModule* added = looseBox("Added");
    ASSERT_NE(add(added), nullptr);
    EXPECT_EQ(added->starts, 1);
    // The device manager is a singleton, so the test stops the playback it started.
    ASSERT_TRUE(devices.requestPlayStop(&instance, false));
}

TEST_F(AddCommand, AGroupWithOtherSettingsGetsTheReceivingGroups)
{
    DSPInfo other(22050, 64, 512, 2, 0, false);
    auto* dropped = new TrunelGroup();
    dropped->setName("Dropped");
    // The group and the box inside it are both set up with the other settings before the add, so
    // the checks below show that the change reaches the inner module too.
    ASSERT_TRUE(dropped->init(&instance, &other));
    BoxModule* inner = looseBox("Inner");
    ASSERT_TRUE(inner->init(&instance, &other));
    ASSERT_TRUE(dropped->addTrunel(inner));

    ASSERT_NE(add(dropped), nullptr);
    EXPECT_EQ(dropped->getDSPInfo(), root->getDSPInfo());
    EXPECT_EQ(inner->getDSPInfo(), root->getDSPInfo());
    EXPECT_EQ(dropped->getParentGroup(), root);
    EXPECT_EQ(dropped->getName(), "Dropped");
}

TEST_F(AddCommand, DefaultPresetsComeFromTheUsersFolderFirst)
{
    struct Case
    {
        const char* name;
        bool user;
        bool base;
        std::vector<std::string> expected;
        // The user's file is refused once read: the module keeps its own.
        bool refused = false;
    };
    const Case cases[] = {
        {"both", true, true, {"User 1", "User 2"}},
        {"base only", false, true, {"Base"}},
        {"none", false, false, {}},
        {"refused", true, false, {"Own"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The row's index makes the type id unique, for example kBoxType followed by ".2" for the
        // row "none", so a row can't find the files written by an earlier one.
        const std::string typeId = std::string(kBoxType) + "." + std::to_string(&c - cases);
        // In the refused row the file holds "Refused" while "Own" is expected, so a load that went
        // through despite the refusal would show in the names.
        if (c.user)
            writePresets(folders.user, typeId, c.refused ? std::vector<std::string>{"Refused"} : c.expected);
        if (c.base)
            writePresets(folders.base, typeId, {"Base"});
        // Only this row's type id is marked as refused; other files in the service are set back to
        // readable.
        if (c.refused)
            for (auto& file : presets.files)
                file.second.refused = file.second.typeId == typeId;
        BoxModule* added = looseBox("Added", 0, 0, typeId);
        if (c.refused)
        {
            // The module's own preset exists and is current before the add, so the add has
            // something to lose.
            added->addPreset(false, false);
            added->renamePreset(0, "Own");
            added->setPreset(0);
        }
        ASSERT_NE(add(added), nullptr);
        EXPECT_EQ(presetNames(*added), c.expected);
        // The first preset ends up current wherever there is one; a module without presets reports
        // -1.
        EXPECT_EQ(added->getCurrentPreset(), c.expected.empty() ? -1 : 0);
    }
}

TEST_F(AddCommand, ATypeIdThatIsNoPlainFileNameLoadsNoPresets)
{
    // A presets file where "../x" would lead from the base folder.
    writePresets(folders.base, "x", {"Escaped"});
    // Joined to program/presets/default, "../x" climbs out of default and names program/presets/x,
    // where a file now exists on disk and in the service.
    const std::string escaping = folder.path() + "/program/presets/x";
    presets.files[escaping + ".tprs"] = {"../x", {{"Escaped", false, {}, {}}}};
    folder.write("program/presets/x.tprs", "presets");

    // These cover a step upwards, an empty name, a name with a folder in it and the parent folder
    // itself. The add still succeeds for them, only without presets.
    for (const char* typeId : {"../x", "", "a/b", ".."})
    {
        SCOPED_TRACE(typeId);
        EXPECT_FALSE(canvas::isPlainTypeFileName(typeId));
        BoxModule* added = looseBox("Added", 0, 0, typeId);
        ASSERT_NE(add(added), nullptr);
        EXPECT_TRUE(presetNames(*added).empty());
    }
    // The ordinary type id is the counter-check: a test that turned down every name would fail
    // here.
    EXPECT_TRUE(canvas::isPlainTypeFileName(kBoxType));
}

TEST_F(AddCommand, AFailingFirstDoLeavesNoEntryAndDeletesTheModule)
{
    int deletions = 0;
    // A count of 0 afterwards would mean a leaked module, 2 a double delete.
    EXPECT_EQ(add(new FailingModule(&deletions)), nullptr);
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(root->getChildren().empty());
}

TEST_F(AddCommand, UndoWithAnEmptyDocumentRemovesNothing)
{
    // The document comes back empty from the second undo on.
    class ForgetfulAdd : public AddTrunelCommand
    {
    public:
        using AddTrunelCommand::AddTrunelCommand;
        std::string writeSelection(Trunel& module) override
        {
            // Only the first undo gets a real document, which the redo needs to rebuild the
            // module; the second undo gets an empty string.
            return ++writes == 1 ? AddTrunelCommand::writeSelection(module) : std::string();
        }
        int writes = 0;
    };
    auto command = std::make_unique<ForgetfulAdd>(*root, looseBox("Added"), instance, folders);
    ForgetfulAdd* kept = command.get();
    ASSERT_TRUE(history.submit(std::move(command), true));
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.redo());
    Trunel* rebuilt = current(*kept);
    ASSERT_NE(rebuilt, nullptr);

    // The failed undo must change nothing: the lookup below compares pointers, so a module removed
    // and built anew would not pass, and the entry stays available for undo.
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(root->findTrunel(kept->getTrunelId()), rebuilt);
    EXPECT_EQ(bodiesOf(*rebuilt).size(), 1u);
    EXPECT_TRUE(history.canUndo());
    // The earlier document is kept, so a later undo and redo still work.
    EXPECT_FALSE(kept->getSavedSelection().empty());
}

TEST_F(AddCommand, UndoWhileAnotherGroupIsShownWorks)
{
    TrunelGroup& other = group("Other");
    BoxModule* added = looseBox("Added");
    AddTrunelCommand* command = add(added);
    ASSERT_NE(command, nullptr);
    // With another group shown, the command has to work on the group it was given, so the checks
    // ask the root and not the scene.
    canvas.setGroup(&other);

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(root->findTrunel(command->getTrunelId()), nullptr);
    ASSERT_TRUE(history.redo());
    EXPECT_NE(root->findTrunel(command->getTrunelId()), nullptr);
}

} // namespace

} // namespace zentor::test
