// A patch with a named mixer strip, saved by the patch writer and opened
// again by the patch reader through the program's factory.

#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "modules/mixers/StripMixers.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/NullContext.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zentor::test
{
namespace
{

// The name contains an ampersand, which XML has to escape, so the round trip checks the escaping
// as well as the storage.
TEST(StripNamePatch, AStripNameIsSavedAndOpenedWithThePatch)
{
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    BuiltinOnlyEnvironment environment;
    // The factory gets the address of a local object, so it must be detached again before this
    // function returns.
    setFactoryEnvironment(&environment);
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    NullContext context(&dsp);
    const std::string path = folder.path() + "/names.trunel";
    {
        // The scope drops the handle to the saved group before reading begins; what is checked
        // below comes from the file.
        GroupHandle root(new TrunelGroup());
        ASSERT_TRUE(root.get()->init(&context, &dsp));
        auto* mixer = new MixerStereoOut(4, 2);
        ASSERT_TRUE(mixer->init(&context, &dsp));
        ASSERT_TRUE(root.get()->addTrunel(mixer));
        mixer->setStripName(0, "Drums & Bass");
        root.get()->saveCustomColour();
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, path, &context, false));
    }
    // Only the key is searched for, because the ampersand in the value is escaped in the file.
    EXPECT_NE(folder.read("names.trunel").find("StripName0"), std::string::npos);

    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &context, nullptr);
    ASSERT_TRUE(loaded && loaded->get());
    Mixer* opened = nullptr;
    // The mixer is looked up by type, which also shows that the file led the factory to the right
    // one.
    for (const auto& [id, child] : loaded->get()->getChildren())
        if (child->getTypeId() == "com.zentor.StereoMixer4")
            opened = dynamic_cast<Mixer*>(child);
    ASSERT_NE(opened, nullptr);
    std::string name;
    opened->getStripName(0, name);
    EXPECT_EQ(name, "Drums & Bass");
    // Port 1 is the right channel of strip 1, so the loaded name reached both ports of the pair.
    EXPECT_EQ(opened->getChannelList(ChannelDirectionInput)[1].name, "Drums & Bass");
    EXPECT_EQ(opened->getChannelList(ChannelDirectionInput)[2].name, "Channel Strip 2 Left");

    // The order matters: the loaded modules go first, then the factory that made them, and last
    // its pointer to the local environment.
    loaded.reset();
    Factory::destroy();
    setFactoryEnvironment(nullptr);
}

} // namespace
} // namespace zentor::test
