#pragma once
// Which displays there are, as the window placement rule asks: the display
// that holds a point, and the part of it windows may use (all but the task
// bar and panels). The toolkit's displays answer unless a layout is
// installed; tests install fixed layouts. GUI thread only.

namespace zentor
{

// A rectangle in screen pixels; x..x+width-1 by y..y+height-1.
struct DisplayArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int pointX, int pointY) const
    {
        return pointX >= x && pointX < x + width && pointY >= y && pointY < y + height;
    }
};

class DisplayLayout
{
public:
    virtual ~DisplayLayout() = default;
    // The index of the display that holds the point, -1 when none.
    virtual int displayFromPoint(int x, int y) const = 0;
    // The usable part of the display with that index.
    virtual DisplayArea clientArea(int display) const = 0;
};

// The installed layout, else the toolkit's (wxDisplay).
const DisplayLayout& displayLayout();
// Installs a layout (not owned); null goes back to the toolkit's.
void setDisplayLayout(const DisplayLayout* layout);

} // namespace zentor
