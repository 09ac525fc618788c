/*
 * Takes ids from the GUIContainer when the window is one, else from a local counter; the cast in
 * the constructor settles which for the object's life.
 */
#include "gui/cells/CellPanelIds.h"

#include "gui/framework/GUIContainer.h"
#include "gui/widgets/ZToolBar.h"

#include <wx/sizer.h>

namespace zentor
{

CellPanelIds::CellPanelIds(wxWindow* window) : container(dynamic_cast<GUIContainer*>(window)) {}

int CellPanelIds::block(int count)
{
    if (container)
        return container->allocateControlIds(count);
    // A count of zero or less still uses up one id, so later calls never repeat it.
    const int first = nextLocal;
    nextLocal += count > 0 ? count : 1;
    return first;
}

ZToolBar* CellPanelIds::toolBar() const
{
    return container ? container->getToolBar() : nullptr;
}

void CellPanelIds::refitToolBar() const
{
    ZToolBar* bar = toolBar();
    if (!bar || !bar->GetSizer())
        return;
    // The earlier minimum is dropped first, so the bar is measured afresh from its sizer.
    bar->SetMinSize(wxDefaultSize);
    bar->InvalidateBestSize();
    bar->SetMinSize(bar->GetSizer()->GetMinSize());
    bar->Fit();
}

} // namespace zentor
