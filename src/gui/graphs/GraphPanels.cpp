/*
 * Picks a graph editor by name and builds it only after probing the module for parameters that
 * editor needs; a failed probe ends in the same null as an unknown name.
 */
#include "gui/graphs/GraphPanels.h"

#include "gui/graphs/GraphGUI.h"
#include "gui/graphs/GraphGUI2.h"
#include "gui/graphs/MIDIGraphGUI.h"
#include "model/module/Trunel.h"

#include <initializer_list>

namespace zentor
{

namespace
{

bool hasParameters(Trunel& module, std::initializer_list<int32_t> ids)
{
    for (int32_t id : ids)
        if (!module.getParameter(id))
            return false;
    return true;
}

// Looks up just the first and last point ids, not those between. The points > 0 test comes first,
// so a count of 0 never asks for id -1.
bool hasPoints(Trunel& module, int points)
{
    return points > 0 && module.getParameter(0) && module.getParameter(points - 1);
}

} // namespace

ContainedGUI* makeGraphPanel(const std::string& panelName, Trunel& module, wxWindow* window, int points)
{
    if (panelName == "GraphGUI" && hasPoints(module, BaseGraphCanvas::kPoints) &&
        hasParameters(module, {512, 513}))
        return new GraphGUI(module, window);
    if (panelName == "GraphGUI2" && hasPoints(module, points) &&
        hasParameters(module, {1560000, 1560002, 1560003}))
        return new GraphGUI2(module, window, points);
    if (panelName == "MIDIGraphGUI" && hasPoints(module, MIDIGraphCanvas::kPoints))
        return new MIDIGraphGUI(module, window);
    return nullptr;
}

} // namespace zentor
