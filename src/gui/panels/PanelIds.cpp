/*
 * Takes each id from the window's GUIContainer, or else counts 221, 222 onward per object.
 */
#include "gui/panels/PanelIds.h"

#include "gui/framework/GUIContainer.h"

namespace zentor
{

PanelIds::PanelIds(wxWindow* window) : container(dynamic_cast<GUIContainer*>(window)) {}

int PanelIds::next()
{
    return container ? container->allocateControlIds(1) : nextLocal++;
}

} // namespace zentor
