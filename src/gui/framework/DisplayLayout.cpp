/*
 * Answers which display holds a point and what its usable area is, from wxWidgets unless another
 * layout has been installed.
 */
#include "gui/framework/DisplayLayout.h"

#include <wx/display.h>

namespace zentor
{

namespace
{

class ToolkitDisplays : public DisplayLayout
{
public:
    int displayFromPoint(int x, int y) const override { return wxDisplay::GetFromPoint(wxPoint(x, y)); }

    DisplayArea clientArea(int display) const override
    {
        // wxDisplay::GetFromPoint gives wxNOT_FOUND, which is -1, for a point on no display; such
        // an index yields a default DisplayArea and never reaches the unsigned cast.
        if (display < 0 || display >= static_cast<int>(wxDisplay::GetCount()))
            return DisplayArea();
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        return DisplayArea{area.x, area.y, area.width, area.height};
    }
};

const DisplayLayout* installedLayout = nullptr;

} // namespace

const DisplayLayout& displayLayout()
{
    static const ToolkitDisplays toolkit;
    return installedLayout ? *installedLayout : toolkit;
}

void setDisplayLayout(const DisplayLayout* layout)
{
    // Only the pointer is kept, so the layout must outlive its installation; null brings the
    // toolkit's displays back.
    installedLayout = layout;
}

} // namespace zentor
