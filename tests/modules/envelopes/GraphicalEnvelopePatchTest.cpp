// A patch with a graphical envelope, saved by the patch writer and opened
// again by the patch reader through the program's factory.

#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "modules/envelopes/GraphicalEnvelope.h"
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

// The built-in modules only.
TEST(GraphicalEnvelopePatch, TheCurveIsSavedAndOpenedWithThePatch)
{
    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    BuiltinOnlyEnvironment environment;
    // The factory is given a pointer to a local object, which is why it is set back to null before
    // the test ends.
    setFactoryEnvironment(&environment);
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    DSPInfo dsp(48000, 256, 512, 2, 0, false);
    NullContext context(&dsp);
    const CurveDB::Points curve = {{0.0, 0.0}, {0.125, 1.0}, {0.3, 0.35}, {1.5, 0.0}};
    const std::string path = folder.path() + "/curve.trunel";
    {
        // The scope ends the saved group before the file is opened, so the points found later can
        // only have come from the file.
        GroupHandle root(new TrunelGroup());
        ASSERT_TRUE(root.get()->init(&context, &dsp));
        auto* envelope = new Envelope();
        // The module is made with new and not by the factory, so its type id is set by hand. The
        // search among the loaded children goes by this id.
        envelope->setTypeId("com.zentor.GraphicalTriggeredEnvelope");
        ASSERT_TRUE(envelope->init(&context, &dsp));
        ASSERT_TRUE(root.get()->addTrunel(envelope));
        for (const auto& [x, y] : curve)
            envelope->addPoint(x, y);
        // What the document does before it writes: each module's preSave.
        root.get()->saveCustomColour();
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, path, &context, false));
    }
    // Whole numbers are written with one decimal, others with six: 0.125 becomes 0.125000, but 1
    // becomes 1.0.
    EXPECT_NE(folder.read("curve.trunel").find("0.0;0.0;0.125000;1.0;0.300000;0.350000;1.500000;0.0;"),
              std::string::npos);

    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &context, nullptr);
    ASSERT_TRUE(loaded && loaded->get());
    Envelope* opened = nullptr;
    // If the type id matches but the class does not, the cast gives null and the assertion after
    // the loop stops the test.
    for (const auto& [id, child] : loaded->get()->getChildren())
        if (child->getTypeId() == "com.zentor.GraphicalTriggeredEnvelope")
            opened = dynamic_cast<Envelope*>(child);
    ASSERT_NE(opened, nullptr);
    // The text keeps six decimals.
    const CurveDB::Points points = opened->getPoints();
    // Equal sizes are asserted first, since the loop steps a second iterator that would otherwise
    // run past the end of curve. Both maps are ordered by x, so the points pair up.
    ASSERT_EQ(points.size(), curve.size());
    auto expected = curve.begin();
    for (const auto& [x, y] : points)
    {
        EXPECT_NEAR(x, expected->first, 1e-12);
        EXPECT_NEAR(y, expected->second, 1e-12);
        ++expected;
    }

    // The order matters: the loaded group goes first, then the factory, and last the environment,
    // which stays set while the factory is taken down.
    loaded.reset();
    Factory::destroy();
    setFactoryEnvironment(nullptr);
}

} // namespace
} // namespace zentor::test
