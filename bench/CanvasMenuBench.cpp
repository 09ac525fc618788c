// Building the patch window's module-type menus: the canvas menu (types and
// fixed entries) and the Replace submenu, from the registry's descriptions
// in the factory's order, into in-memory menus. The whole registry should
// take under 50 ms for both; the build from its first 50 rows beside it in
// the same run is the yardstick: the ratio should stay near the ratio of
// the row counts, 10.

#ifdef TRUNEL_BENCH_SKINS_BASE

#include "canvas/menus/MenuModel.h"
#include "canvas/menus/PatchMenus.h"
#include "factory_binder/BuiltinModuleTable.h"
#include "model/module/TrunelDescription.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace zentor;

std::vector<TrunelDescription> registryDescriptions(size_t rows)
{
    std::vector<TrunelDescription> list;
    for (const BuiltinModuleRow& row : builtinModuleRows())
    {
        if (list.size() == rows)
            break;
        list.emplace_back(std::string(row.identifier), std::string(row.displayName), row.menuPath(),
                          std::string(), 0);
    }
    std::sort(list.begin(), list.end());
    return list;
}

void canvasTypeMenus(benchmark::State& state)
{
    const std::vector<TrunelDescription> types = registryDescriptions(static_cast<size_t>(state.range(0)));
    size_t entries = 0;
    for (auto _ : state)
    {
        canvas::PatchMenus menus;
        canvas::MenuModel canvasMenu;
        canvas::MenuModel selection;
        menus.buildCanvasMenu(canvasMenu, types);
        menus.buildSelectionMenu(selection, types, 0);
        entries = canvasMenu.countAll() + selection.submenuOf(canvas::MenuId::replace)->countAll();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["rows"] = static_cast<double>(types.size());
    state.counters["entries"] = static_cast<double>(entries);
    if (entries < 2 * types.size())
        state.SkipWithError("a type is missing from the menus");
}
BENCHMARK(canvasTypeMenus)->Arg(50)->Arg(502)->Unit(benchmark::kMillisecond);

} // namespace

#endif
