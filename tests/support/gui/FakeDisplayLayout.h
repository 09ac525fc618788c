#pragma once
// A fixed layout of displays, installed for its lifetime in place of the
// toolkit's: each display is its bounds and its client area (the rest of
// it is task bar).

#include "gui/framework/DisplayLayout.h"

#include <vector>

namespace zentor::test
{

struct FakeDisplay
{
    DisplayArea bounds;
    DisplayArea client;
};

class FakeDisplayLayout : public DisplayLayout
{
public:
    explicit FakeDisplayLayout(std::vector<FakeDisplay> displays) : displays(std::move(displays))
    {
        setDisplayLayout(this);
    }
    ~FakeDisplayLayout() override { setDisplayLayout(nullptr); }
    FakeDisplayLayout(const FakeDisplayLayout&) = delete;
    FakeDisplayLayout& operator=(const FakeDisplayLayout&) = delete;

    int displayFromPoint(int x, int y) const override
    {
        for (size_t i = 0; i < displays.size(); ++i)
            if (displays[i].bounds.contains(x, y))
                return static_cast<int>(i);
        return -1;
    }

    DisplayArea clientArea(int display) const override
    {
        if (display < 0 || display >= static_cast<int>(displays.size()))
            return DisplayArea();
        return displays[static_cast<size_t>(display)].client;
    }

private:
    std::vector<FakeDisplay> displays;
};

} // namespace zentor::test
