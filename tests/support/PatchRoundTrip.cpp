/*
 * Builds a root group with one module in it, saves it to a file in a temporary folder and loads
 * that file into a second tree. add() remembers the module's UID, and reopen() uses it to find the
 * copy, so add() has to come first. The returned module sits in the tree that `loaded` holds,
 * which the next reopen() replaces.
 */
#include "support/PatchRoundTrip.h"

#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

namespace zentor::test
{

// dsp is declared before context, so it is already built when context takes its address.
PatchRoundTrip::PatchRoundTrip() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
{
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    auto* group = new TrunelGroup();
    group->applyName("Root");
    EXPECT_TRUE(group->init(&context, &dsp));
    root = std::make_unique<GroupHandle>(group);
    Factory::instance();
}

PatchRoundTrip::~PatchRoundTrip()
{
    // Both trees go before the factory does; left to the members' own destructors, they would
    // outlive it.
    loaded.reset();
    root.reset();
    Factory::destroy();
}

Trunel& PatchRoundTrip::add(Trunel* module)
{
    EXPECT_TRUE(module->init(&context, &dsp));
    moduleId = module->getUID();
    EXPECT_TRUE(root->get()->addTrunel(module));
    return *module;
}

Trunel* PatchRoundTrip::reopen()
{
    const std::string path = folder.path() + "/saved.trunel";
    // The custom data first (preSave), as a document does before it writes.
    root->get()->saveCustomColour();
    {
        XMLSerializer writer;
        writer.setWholeDocument(true);
        EXPECT_TRUE(writer.save(*root, path, &context, false));
    }
    XMLSerializer reader;
    reader.setWholeDocument(true);
    loaded = reader.load(path, &context, nullptr);
    if (!loaded)
    {
        ADD_FAILURE() << "the saved patch did not load:\n" << savedText();
        return nullptr;
    }
    // The custom data applied (postLoad), as a document does after it reads.
    loaded->get()->loadCustomColour();
    // A UID missing from the map is taken as unchanged by the load.
    const std::map<std::string, std::string>& ids = reader.getIdMap();
    auto renamed = ids.find(moduleId);
    const std::string id = renamed != ids.end() ? renamed->second : moduleId;
    const TrunelGroup::ChildMap& children = loaded->get()->getChildren();
    for (const auto& child : children)
        if (child.second->getUID() == id || children.size() == 1)
            return child.second;
    ADD_FAILURE() << "no module " << id << " in the loaded patch";
    return nullptr;
}

std::string PatchRoundTrip::savedText() const
{
    return folder.read("saved.trunel");
}

} // namespace zentor::test
