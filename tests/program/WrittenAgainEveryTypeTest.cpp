// Every built-in module type in the running program, made as the palette
// makes it, with values moved off their defaults, a preset, a parameter
// link to a constant and its editor open, in patches of a few types at a
// time: saved (File > Save As), opened again and saved again, the two
// documents are equal element for element, apart from the differences the
// table below names with their reasons.

#include "DocumentCompare.h"
#include "ProgramHarness.h"

// Files compiled before this one in the same unit may have included Xlib,
// whose macro Bool would rename an argument type of the registry.
#ifdef Bool
#undef Bool
#endif

#include "canvas/Body.h"
#include "canvas/PatchWindow.h"
#include "canvas/commands/AddTrunelCommand.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "gui/framework/GUIContainer.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "support/EditorTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Types in one patch.
constexpr size_t kTypesPerPatch = 24;
// Parameters of a module moved off their defaults.
constexpr size_t kMovedParameters = 3;

// What may change, in a module of the types (the identifiers that start
// so), between the save of a patch and the save of the patch opened from
// it, and why: the element (its names from the document's root), its id,
// the attribute, "#text" or "*" for both.
struct Changing
{
    const char* identifierStart;
    const char* namePath;
    const char* id;
    const char* what;
    const char* reason;
};
const Changing kChanging[] = {
    {"com.zentor.Clock", "/BoardLayout/TrunelGroup/Trunel/Parameter", "0", "#text",
     "the clock shows the time it has run"},
};

// The differences the types of the modules allow.
std::vector<AllowedDifference> allowedFor(const std::vector<std::pair<std::string, std::string>>& modules)
{
    std::vector<AllowedDifference> allowed;
    for (const auto& [identifier, id] : modules)
        for (const Changing& changing : kChanging)
            if (identifier.rfind(changing.identifierStart, 0) == 0)
                allowed.push_back({changing.namePath, changing.id, changing.what, changing.reason, id});
    return allowed;
}

// The parameters a user moves: numbers and whole numbers of the module's
// own that its editor shows, saved, with a range (switches start and stop
// what they name).
std::vector<Parameter*> movable(Trunel& module)
{
    std::vector<Parameter*> found;
    ParameterList parameters;
    module.collectParameters(parameters);
    for (Parameter* parameter : parameters)
        if (parameter && parameter->getId() >= 0 && parameter->isSaved() && parameter->isVisible() &&
            parameter->getGuiType() != int32_t(GuiType::NoGui) &&
            (parameter->getKind() == ParameterKind::Number || parameter->getKind() == ParameterKind::Int) &&
            parameter->getUserMax() > parameter->getUserMin())
            found.push_back(parameter);
    return found;
}

// A tenth of the range up from the value, or down where that is beyond it,
// on the parameter's steps; whole numbers a step of at least one.
void moveOffDefault(Trunel& module, Parameter& parameter)
{
    double value = 0.0;
    if (!parameter.getValue(value))
        return;
    const double low = parameter.getUserMin();
    const double high = parameter.getUserMax();
    double step = (high - low) / 10.0;
    const double grid = parameter.getStep();
    if (grid > 0.0)
        step = std::max(grid, std::round(step / grid) * grid);
    if (parameter.getKind() != ParameterKind::Number)
        step = std::max(1.0, std::round(step));
    const double moved = value + step <= high ? value + step : value - step;
    module.setParameterDouble(&parameter, std::clamp(moved, low, high));
    module.fireParameterUpdate(&parameter, true);
}

// The canvas's own double-click on the box, as the toolkit delivers it.
void doubleClickBody(Program& program, canvas::Body& body)
{
    canvas::PatchWindow* canvasWindow = program.patchWindow();
    const wxPoint at = canvasWindow->ScreenToClient(program.screenPointOf(body));
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetEventObject(canvasWindow);
        event.SetPosition(at);
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
        canvasWindow->GetEventHandler()->ProcessEvent(event);
    }
}

// The types of the rows from first on, each with its constant, into the
// empty patch: values moved first; once the modules have taken them, a
// preset, the link and the editor. A text naming what could not be done,
// else empty.
std::string addTypes(Program& program, size_t first, size_t count,
                     std::vector<std::pair<std::string, std::string>>& modules)
{
    TrunelInstance& instance = program.instance();
    UndoHistory& undo = program.undoStack();
    TrunelGroup* group = program.patchWindow()->currentGroup();
    if (!group)
        return "no group on the canvas";
    const BuiltinModuleRows rows = builtinModuleRows();
    struct Made
    {
        std::string identifier;
        Trunel* module;
        Trunel* constant;
    };
    std::vector<Made> made;
    for (size_t i = first; i < first + count && i < rows.size(); ++i)
    {
        const std::string identifier(rows[i].identifier);
        std::printf("every type: %s\n", identifier.c_str());
        std::fflush(stdout);
        Trunel* module = nullptr;
        Trunel* constant = nullptr;
        try
        {
            module = Factory::instance().createTrunel(&instance, identifier);
            constant = Factory::instance().createTrunel(&instance, "com.zentor.Constant");
        }
        catch (const std::exception& refused)
        {
            delete module;
            return identifier + ": the palette could not make it: " + refused.what();
        }
        if (!module || !constant || dynamic_cast<PlaceholderModule*>(module))
        {
            delete module;
            delete constant;
            return identifier + ": not made";
        }
        const float x = float((i - first) % 6) * 220.0f - 600.0f;
        const float y = float((i - first) / 6) * 160.0f - 300.0f;
        module->setGeometry(Geometry{x, y, 0.0f, 0.0f}, 0);
        constant->setGeometry(Geometry{x, y + 70.0f, 0.0f, 0.0f}, 0);
        for (Trunel* added : {module, constant})
            if (!undo.submit(std::make_unique<canvas::AddTrunelCommand>(*group, added, instance), true))
                return identifier + ": not added";
        undo.clear();
        const std::vector<Parameter*> parameters = movable(*module);
        for (size_t k = 0; k < parameters.size() && k < kMovedParameters; ++k)
            moveOffDefault(*module, *parameters[k]);
        made.push_back({identifier, module, constant});
        modules.emplace_back(identifier, module->getUID());
        pumpEvents(0);
    }
    program.patchWindow()->requestRefresh();
    program.pump(300);
    for (const Made& each : made)
    {
        Trunel& module = *each.module;
        if (module.hasFlags(TrunelFlags::Presets))
            module.renamePreset(module.addPreset(false, false) - 1, "Kept");
        const std::vector<Parameter*> parameters = movable(module);
        if (!parameters.empty())
            ParameterPool::instance().linkParameters(parameters.front(), each.constant->getParameter(1),
                                                     nullptr, true);
        if (module.getGUIType() == EditorKindContainer && shownParameters(module) <= kLargestOpenedEditor)
            if (canvas::Body* body = program.bodyOf(module.getName()))
                doubleClickBody(program, *body);
        pumpEvents(0);
    }
    program.pump(200);
    return std::string();
}

// A third of the patches in each of three suites, which the program's test
// runs start side by side.
class ProgramEveryTypeRoundTrip : public ::testing::TestWithParam<size_t>
{
};

TEST_P(ProgramEveryTypeRoundTrip, EveryBuiltinTypeSavedOpenedAndSavedAgainGivesTheSameDocument)
{
    constexpr size_t kThirds = 3;
    Program& program = Program::get();
    const size_t types = builtinModuleRows().size();
    EXPECT_EQ(types, 502u);
    for (size_t first = GetParam() * kTypesPerPatch; first < types; first += kThirds * kTypesPerPatch)
    {
        const std::string rowsText = std::string(builtinModuleRows()[first].identifier) + " and the " +
                                     std::to_string(std::min(kTypesPerPatch, types - first) - 1) +
                                     " rows after it";
        SCOPED_TRACE(rowsText);
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        ASSERT_FALSE(program.openThroughOSC("every-type.trunel", patchDocument("Types", {})).empty());
        std::vector<std::pair<std::string, std::string>> modules;
        const std::string added = addTypes(program, first, kTypesPerPatch, modules);
        EXPECT_EQ(added, "");
        const std::string folder = program.scratchFolder("every-type-" + std::to_string(first));
        const std::string before = folder + "/before.trunel";
        const std::string after = folder + "/after.trunel";
        ASSERT_TRUE(program.saveAs(before));
        ASSERT_TRUE(program.openPatch(before)) << program.logText();
        program.pump(300);
        ASSERT_TRUE(program.saveAs(after));
        EXPECT_EQ(documentDifference(before, after, allowedFor(modules)), "");
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    }
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program.openThroughOSC("every-type-end.trunel", patchDocument("Types", {})).empty());
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(FirstThird, ProgramEveryTypeRoundTrip, ::testing::Values(size_t(0)));
INSTANTIATE_TEST_SUITE_P(SecondThird, ProgramEveryTypeRoundTrip, ::testing::Values(size_t(1)));
INSTANTIATE_TEST_SUITE_P(LastThird, ProgramEveryTypeRoundTrip, ::testing::Values(size_t(2)));

} // namespace
} // namespace zentor::test
