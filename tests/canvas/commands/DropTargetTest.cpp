// The patch window's drop target, its data handler called with a prepared
// composite: patch and group files, other files for the media pool, palette
// type identifiers and texts no factory knows.

#include "SceneGestureFixture.h"

#include "canvas/PatchbayDropTarget.h"
#include "serialization/XMLSerializer.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace zentor::test
{

namespace
{

// Records what the drop target hands to the instance services: media paths go to loaded and error
// texts to errors, both in call order. The factory calls return null and applyIOChange returns
// false, so a test that reached them would get no document or command.
class MediaServices : public InstanceServices
{
public:
    // Whatever was installed before is remembered and put back by the destructor. Two of these
    // must therefore end in the reverse order of their creation, or the older pointer is restored
    // too early.
    MediaServices() : previous(getInstanceServices()) { setInstanceServices(this); }
    ~MediaServices() override { setInstanceServices(previous); }
    std::unique_ptr<InstanceDocument> createDocument(TrunelInstance&) override { return nullptr; }
    std::unique_ptr<UndoableCommand> createReplaceTrunelCommand(TrunelGroup*, Trunel*, const std::string&,
                                                                TrunelInstance&) override
    {
        return nullptr;
    }
    std::unique_ptr<UndoableCommand> createChangeGroupCommand(TrunelGroup*, TrunelGroup*,
                                                              TrunelInstance&) override
    {
        return nullptr;
    }
    void showCrashMessage(const std::string&, const std::string&) override {}
    void showError(const std::string& text, int, int) override { errors.push_back(text); }
    void loadMediaFile(const std::string& path) override { loaded.push_back(path); }
    bool applyIOChange(Trunel*) override { return false; }
    void setReWireAudioInfo(int, int) override {}

    std::vector<std::string> loaded;
    std::vector<std::string> errors;

private:
    InstanceServices* previous;
};

constexpr char kWave[] = "/usr/share/sounds/alsa/Front_Center.wav";

class DropTarget : public SceneGestureTest
{
protected:
    // Both callbacks capture this and write to errors and madeCurrent. The target is the last
    // member, so those two exist before it is built and outlive it.
    DropTarget()
        : target(
              &instance, [this] { ++madeCurrent; },
              [this](const std::string& text) { errors.push_back(text); })
    {
    }
    // The body runs before any member is destroyed, so whatever the history, the scene and the
    // root release here still finds MediaServices installed. Left to the base class, the same
    // release would come after services had gone.
    ~DropTarget() override
    {
        processor().clear();
        history.clear();
        scene.reset();
        rootHandle.reset();
    }

    // A file holding a group of n boxes, the first linked to the second.
    std::string groupFile(const std::string& name, int n, bool whole)
    {
        // This group is built apart from the root: it borrows the root's DSP info but is not added
        // to it. The root's module list thus stays as it was until the file is dropped.
        GroupHandle made;
        createRootGroup(made);
        made.get()->init(&instance, root->getDSPInfo());
        std::vector<std::string> ids;
        for (int k = 0; k < n; ++k)
        {
            BoxModule* inner = looseBox("Inner " + std::to_string(k));
            // EXPECT is used throughout because the ASSERT macros return without a value and do
            // not compile in a function that returns a string.
            EXPECT_TRUE(inner->init(&instance, made.get()->getDSPInfo()));
            EXPECT_TRUE(made.get()->addTrunel(inner));
            ids.push_back(inner->getUID());
        }
        // ids[1] exists from two boxes on. With n of 1 the file holds a single box and no link.
        if (n > 1)
        {
            EXPECT_TRUE(made.get()->linkTrunels({ids[0], 0, ids[1], 0}, true));
        }
        XMLSerializer writer;
        // The tests pass true for .trunel patches and false for .tgrp groups; the flag has to
        // agree with the extension in name, since nothing here derives one from the other.
        writer.setWholeDocument(whole);
        const std::string path = folder.path() + "/" + name;
        EXPECT_TRUE(writer.save(made, path, &instance, false));
        return path;
    }
    // Keeps the order of getTrunelIds, on which the list order test relies when it tells
    // modules[0] from modules[1].
    std::vector<Trunel*> rootModules() const
    {
        std::vector<std::string> ids;
        root->getTrunelIds(ids);
        std::vector<Trunel*> modules;
        for (const std::string& id : ids)
            modules.push_back(root->findTrunel(id));
        return modules;
    }
    // No drag takes place: the file part of the composite is filled by hand and handleData is
    // called directly. AddFile appends, so a second call in one test holds its new paths alone
    // just when the handler has emptied the list.
    wxDragResult dropFiles(std::initializer_list<std::string> paths)
    {
        for (const std::string& path : paths)
            target.getFiles().AddFile(wxString::FromUTF8(path));
        return target.handleData(10, 10, wxDragCopy);
    }
    wxDragResult dropText(const std::string& text, int x, int y)
    {
        target.getText().SetText(wxString::FromUTF8(text));
        return target.handleData(x, y, wxDragCopy);
    }

    TempFolder folder;
    MediaServices services;
    std::vector<std::string> errors;
    int madeCurrent = 0;
    canvas::PatchbayDropTarget target;
};

TEST_F(DropTarget, AGroupFileOfAnyCaseAddsOneGroupModule)
{
    // The upper-case extension is the point of this name; the lower-case form is covered by
    // Two.tgrp further down.
    const std::string path = groupFile("Pad.TGRP", 2, false);
    EXPECT_EQ(dropFiles({path}), wxDragCopy);
    const std::vector<Trunel*> modules = rootModules();
    ASSERT_EQ(modules.size(), 1u);
    auto* added = dynamic_cast<TrunelGroup*>(modules[0]);
    ASSERT_NE(added, nullptr);
    std::vector<std::string> inside;
    added->getTrunelIds(inside);
    // The two boxes stay inside the added group, which is why the root counts one module and the
    // group two.
    EXPECT_EQ(inside.size(), 2u);
    EXPECT_FALSE(bodiesOf(*added).empty());
    EXPECT_TRUE(services.loaded.empty());
}

TEST_F(DropTarget, APatchFileMergesAsOneUndoStep)
{
    const std::string path = groupFile("Song.trunel", 2, true);
    // Taken after groupFile, so anything done to prepare the file is not counted as part of the
    // merge.
    const size_t steps = processor().size();
    dropFiles({path});
    // The patch's boxes and their link land directly on the root with no group around them, and
    // the single undo below has to take all of it back.
    EXPECT_EQ(rootModules().size(), 2u);
    EXPECT_EQ(root->getLinks().size(), 1u);
    EXPECT_EQ(processor().size(), steps + 1);
    ASSERT_TRUE(processor().undo());
    EXPECT_TRUE(rootModules().empty());
}

TEST_F(DropTarget, SeveralFilesAreHandledInListOrder)
{
    const std::string patch = groupFile("One.trunel", 1, true);
    const std::string groupPath = groupFile("Two.tgrp", 1, false);
    dropFiles({patch, groupPath, kWave});
    const std::vector<Trunel*> modules = rootModules();
    ASSERT_EQ(modules.size(), 2u);
    // The patch yields a plain box and the group file a group, so handling the files in the other
    // order would fail both checks.
    EXPECT_EQ(dynamic_cast<TrunelGroup*>(modules[0]), nullptr);
    EXPECT_NE(dynamic_cast<TrunelGroup*>(modules[1]), nullptr);
    EXPECT_EQ(services.loaded, (std::vector<std::string>{kWave}));

    // Missing patch and group files do nothing.
    const size_t steps = processor().size();
    // Also shows that the files of the first drop are gone: if One.trunel were still listed, the
    // module count would rise above 2.
    dropFiles({folder.path() + "/gone.trunel", folder.path() + "/gone.tgrp"});
    EXPECT_EQ(rootModules().size(), 2u);
    EXPECT_EQ(processor().size(), steps);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DropTarget, APaletteEntryMakesTheModuleAtTheDropPoint)
{
    const WindowPoint at = windowOf(140.0f, -60.0f);
    // The cast to int drops the fraction of a pixel, hence the tolerance of 1.5 on the position
    // below.
    EXPECT_EQ(dropText(kBoxType, static_cast<int>(at.x), static_cast<int>(at.y)), wxDragCopy);
    const std::vector<Trunel*> modules = rootModules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0]->getTypeId(), kBoxType);
    EXPECT_NEAR(modules[0]->getGeometry(0).x, 140.0, 1.5);
    EXPECT_NEAR(modules[0]->getGeometry(0).y, -60.0, 1.5);
    EXPECT_GE(madeCurrent, 1);

    // Nothing dropped: nothing.
    EXPECT_EQ(target.handleData(0, 0, wxDragCopy), wxDragNone);
}

TEST_F(DropTarget, ATextNoFactoryKnowsIsRefused)
{
    LogCapture log;
    EXPECT_EQ(dropText("com.nowhere.NoSuchType", 10, 10), wxDragNone);
    EXPECT_TRUE(rootModules().empty());
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. The size check after it demands that some detail follows the heading, without fixing
    // its wording.
    EXPECT_EQ(errors[0].rfind("Cannot create trunel\n", 0), 0u) << errors[0];
    EXPECT_GT(errors[0].size(), std::string("Cannot create trunel\n").size());
    EXPECT_TRUE(log.contains("OnDropText: cannot create trunel com.nowhere.NoSuchType"));
}

} // namespace

} // namespace zentor::test
