/*
 * Sets up what document tests run in: a factory environment with a single built-in gain module, an
 * initialised instance, and helpers to add modules, save and list the folder. DocumentWorld ties
 * them together for its lifetime, registering the environment before the factory is first
 * requested and releasing everything in reverse. ListedTypes creates gain modules under listed
 * type ids, so a document can name types that need no real implementation.
 */
#include "DocumentFixture.h"

#include "factory/Factory.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "foundation/Prefs.h"
#include "foundation/StartupOptions.h"
#include "model/groups/TrunelGroup.h"
#include "support/BuildPaths.h"
#include "support/TestModules.h"

#include <filesystem>
#include <set>

namespace zentor::test
{

namespace
{

// The name "Gate" must match the one bound in makeBuiltinFactory, which connects this row to
// GainModule.
constexpr BuiltinModuleRow documentRows[] = {
    {"Test\t", "com.zentor.test.Gain", "Gain", "Gate", arguments()},
};

// A gain module that reports the listed type it was made for.
class ListedModule : public GainModule
{
public:
    explicit ListedModule(const std::string& identifier) { setTypeId(identifier); }
};

} // namespace

Trunel* ListedTypes::createTrunel(TrunelContext* context, const std::string& identifier)
{
    for (const TrunelDescription& description : listed)
    {
        if (description.identifier != identifier)
            continue;
        auto* module = new ListedModule(identifier);
        module->setContext(context);
        return module;
    }
    // An identifier that is not listed creates nothing.
    return nullptr;
}

std::unique_ptr<BasicTrunelsFactory> DocumentEnvironment::makeBuiltinFactory()
{
    BuiltinModuleBinder binder;
    binder.bind<GainModule>("Gate");
    return std::make_unique<BasicTrunelsFactory>(BuiltinModuleRows(documentRows, std::size(documentRows)),
                                                 std::move(binder));
}

DocumentWorld::DocumentWorld()
{
    clearStartupOptions();
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    setFactoryEnvironment(&environment);
    Factory::instance();
    instance = std::make_unique<TrunelInstance>();
    instance->init(44100, 256, "", false);
}

DocumentWorld::~DocumentWorld()
{
    // The instance goes first, while the factory and its environment still exist.
    instance.reset();
    Factory::destroy();
    setFactoryEnvironment(nullptr);
    clearStartupOptions();
}

Trunel* DocumentWorld::addGain(const std::string& name)
{
    auto* module = new GainModule();
    module->applyName(name);
    // EXPECT_TRUE records a failure and carries on, so the module is returned either way.
    EXPECT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
    EXPECT_TRUE(root()->addTrunel(module));
    return module;
}

void DocumentWorld::startEmpty()
{
    document().openDocument(folder.path() + "/none.trunel", "");
}

bool DocumentWorld::save(const std::string& path)
{
    return document().saveDocument(path, nullptr, true, true);
}

std::vector<std::string> DocumentWorld::entries() const
{
    // Directory order is unspecified; the set sorts the names so tests can compare them directly.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    return {names.begin(), names.end()};
}

} // namespace zentor::test
