// The control family's bindings: every row it binds creates its class, the
// program's own factory lists the same rows, and the counter and the shift
// register ask the module-panel factory for their own panels.

#include "model/editors/EditorHost.h"
#include "modules/control/Control.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

TEST(ControlModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindControlModules), 10u);
    expectBuiltIntoTheProgram(bindControlModules);
}

// Records the panels asked for.
class RecordingPanelFactory : public ModulePanelFactory
{
public:
    RecordingPanelFactory() { setModulePanelFactory(this); }
    ~RecordingPanelFactory() override { setModulePanelFactory(nullptr); }
    ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow*, int) override
    {
        asked.push_back(panel);
        modules.push_back(&module);
        return reinterpret_cast<ContainedGUI*>(&marker);
    }
    std::vector<std::string> asked;
    std::vector<Trunel*> modules;
    int marker = 0;
};

TEST(ControlModules, CounterAndShiftRegisterMakeTheirOwnPanels)
{
    const std::pair<const char*, const char*> cases[] = {{"com.zentor.Counter", "CounterGUI"},
                                                         {"com.zentor.LFSR", "LFSRGUI"}};
    for (const auto& [type, panel] : cases)
    {
        ModuleBench bench(44100, 64);
        Trunel& module = bench.create(type);
        EXPECT_EQ(module.createGUI(nullptr), nullptr) << "no panel without a GUI library";
        RecordingPanelFactory panels;
        EXPECT_EQ(module.createGUI(nullptr), reinterpret_cast<ContainedGUI*>(&panels.marker));
        ASSERT_EQ(panels.asked.size(), 1u);
        EXPECT_EQ(panels.asked[0], panel);
        EXPECT_EQ(panels.modules[0], &module);
    }
}

} // namespace
} // namespace zentor::test
