#include "EditorLayoutCheck.h"

#include "ScreenGrab.h"
#include "gui/framework/ContainedGUI.h"
#include "support/gui/GuiHarness.h"

#include <cxxabi.h>

#include <gtest/gtest.h>

#include <wx/display.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <typeinfo>

namespace zentor::test
{
namespace
{

// A control of the window, or a scrolled area seen from the area it lies in.
struct Item
{
    wxWindow* window = nullptr;
    // The nearest scrolled area around it; null for the window itself.
    wxWindow* area = nullptr;
    // On the screen, read once (each read asks the server).
    wxRect rect;
};

bool scrolls(wxWindow* window)
{
    return dynamic_cast<wxScrollHelperBase*>(window) != nullptr;
}

bool hasShownChildren(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel() && child->IsShown())
            return true;
    return false;
}

void collect(wxWindow* parent, wxWindow* area, std::vector<Item>& items)
{
    for (wxWindow* child : parent->GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (scrolls(child))
        {
            items.push_back({child, area, child->GetScreenRect()});
            collect(child, child, items);
        }
        else if (hasShownChildren(child))
            collect(child, area, items);
        else
            items.push_back({child, area, child->GetScreenRect()});
    }
}

std::string className(wxWindow* window)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*window).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(*window).name();
    std::free(name);
    return text;
}

std::string describe(wxWindow* window)
{
    std::string text = className(window);
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " \"" + label.utf8_string() + "\"";
    const wxRect rect = window->GetScreenRect();
    text += " at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
            std::to_string(rect.width) + "x" + std::to_string(rect.height);
    return text;
}

// The part of the screen the window shows: its client area and status line.
wxRect windowArea(wxTopLevelWindow& window)
{
    wxRect area(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    if (auto* frame = dynamic_cast<wxFrame*>(&window))
        if (wxStatusBar* status = frame->GetStatusBar(); status && status->IsShown())
            area.Union(status->GetScreenRect());
    return area;
}

// What a scrolled area shows now.
wxRect viewOf(wxWindow* area)
{
    return wxRect(area->ClientToScreen(wxPoint(0, 0)), area->GetClientSize());
}

// All that scrolling can bring into its view.
wxRect reachOf(wxWindow* area)
{
    auto* helper = dynamic_cast<wxScrollHelperBase*>(area);
    const wxPoint origin = area->ClientToScreen(helper->CalcScrolledPosition(wxPoint(0, 0)));
    wxRect reach(origin, area->GetVirtualSize());
    reach.Union(viewOf(area));
    return reach;
}

// The visible part of an item: its rectangle within every view around it
// (the views read once).
wxRect visiblePart(const Item& item, const wxRect& windowRect, std::map<wxWindow*, wxRect>& views)
{
    wxRect part = item.rect.Intersect(windowRect);
    for (wxWindow* around = item.area; around && !part.IsEmpty(); around = around->GetParent())
    {
        if (around->IsTopLevel())
            break;
        if (scrolls(around))
        {
            auto found = views.find(around);
            if (found == views.end())
                found = views.emplace(around, viewOf(around)).first;
            part.Intersect(found->second);
        }
    }
    return part;
}

bool uniform(const wxImage& screen, const wxRect& screenRect, const wxRect& part)
{
    const int x0 = part.x - screenRect.x;
    const int y0 = part.y - screenRect.y;
    const unsigned char* data = screen.GetData();
    const int stride = screen.GetWidth() * 3;
    const unsigned char* first = data + y0 * stride + x0 * 3;
    for (int y = 0; y < part.height; ++y)
    {
        const unsigned char* row = data + (y0 + y) * stride + x0 * 3;
        for (int x = 0; x < part.width; ++x)
            if (row[3 * x] != first[0] || row[3 * x + 1] != first[1] || row[3 * x + 2] != first[2])
                return false;
    }
    return true;
}

// An empty label or status line, a bare panel or a module panel whose
// controls all lie in the window's bars draws nothing by design.
bool drawsNothingByDesign(wxWindow* window)
{
    if (typeid(*window) == typeid(wxPanel) || dynamic_cast<ContainedGUI*>(window))
        return true;
    if (auto* status = dynamic_cast<wxStatusBar*>(window))
        return status->GetStatusText(0).IsEmpty();
    return className(window).find("StaticText") != std::string::npos && window->GetLabel().IsEmpty();
}

// The controls whose visible part is of one colour.
std::vector<wxWindow*> undrawn(const std::vector<Item>& items, const wxRect& windowRect)
{
    std::vector<wxWindow*> found;
    std::map<wxWindow*, wxRect> views;
    const wxImage screen = grabScreen(windowRect);
    if (!screen.IsOk() || screen.GetWidth() != windowRect.width || screen.GetHeight() != windowRect.height)
        return found;
    for (const Item& item : items)
    {
        if (scrolls(item.window) || drawsNothingByDesign(item.window))
            continue;
        // A sliver at a view's edge may show one colour of a drawn control.
        const wxRect part = visiblePart(item, windowRect, views);
        if (part.width >= 4 && part.height >= 4 && uniform(screen, windowRect, part))
            found.push_back(item.window);
    }
    return found;
}

// What moves while a window manager's configure is still on its way: the
// frame, the client area and the status line.
std::vector<int> layoutSignature(wxTopLevelWindow& window)
{
    const wxRect outer = window.GetScreenRect();
    const wxRect client(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    wxRect status;
    if (auto* frame = dynamic_cast<wxFrame*>(&window))
        if (wxStatusBar* bar = frame->GetStatusBar())
            status = bar->GetScreenRect();
    return {outer.x,      outer.y,       outer.width, outer.height, client.x,     client.y,
            client.width, client.height, status.x,    status.y,     status.width, status.height};
}

// Until the window's layout holds still (read every 15 ms), at most 1 s.
void waitForStillLayout(wxTopLevelWindow& window)
{
    std::vector<int> last = layoutSignature(window);
    int still = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (still < 1 && std::chrono::steady_clock::now() < until)
    {
        pumpEvents(15);
        const std::vector<int> now = layoutSignature(window);
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

} // namespace

bool resizeAsUser(wxTopLevelWindow& window, int width, int height)
{
    const wxSize before = window.GetSize();
    window.SetSize(width, height);
    const wxSize asked(width, height);
    pumpUntil([&] { return window.GetSize() == asked; }, 1000);
    waitForStillLayout(window);
    return window.GetSize() == asked || window.GetSize() != before || window.GetMinSize().IsFullySpecified();
}

namespace
{

std::vector<std::string> faultsNow(wxTopLevelWindow& window, int waitMs)
{
    std::vector<std::string> faults;
    waitForStillLayout(window);
    std::vector<Item> items;
    collect(&window, nullptr, items);
    const wxRect windowRect = windowArea(window);

    std::map<wxWindow*, wxRect> reaches;
    for (const Item& item : items)
    {
        const wxRect& rect = item.rect;
        if (rect.width <= 0 || rect.height <= 0)
        {
            faults.push_back(describe(item.window) + ": given no room");
            continue;
        }
        if (item.area && !reaches.count(item.area))
            reaches[item.area] = reachOf(item.area);
        const wxRect reach = item.area ? reaches[item.area] : windowRect;
        if (!reach.Contains(rect))
            faults.push_back(describe(item.window) + ": outside what the window shows or scrolls to");
    }

    std::map<wxWindow*, std::vector<const Item*>> byArea;
    for (const Item& item : items)
        byArea[item.area].push_back(&item);
    for (const auto& [area, members] : byArea)
        for (size_t a = 0; a < members.size(); ++a)
            for (size_t b = a + 1; b < members.size(); ++b)
                if (members[a]->rect.Intersects(members[b]->rect))
                    faults.push_back(describe(members[a]->window) + " overlaps " +
                                     describe(members[b]->window));

    // Drawing comes on the toolkit's frame clock: looked at until it came.
    std::vector<wxWindow*> blank;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    window.Update();
    pumpEvents(20);
    blank = undrawn(items, windowRect);
    while (!blank.empty() && std::chrono::steady_clock::now() < until)
    {
        pumpEvents(50);
        blank = undrawn(items, windowRect);
    }
    for (wxWindow* control : blank)
        faults.push_back(describe(control) + ": drew nothing");

    // Each scrolled area brings its farthest control into view.
    for (const auto& [area, members] : byArea)
    {
        if (!area)
            continue;
        const Item* last = nullptr;
        for (const Item* member : members)
            if (!last || member->rect.GetBottom() > last->rect.GetBottom())
                last = member;
        if (!last || viewOf(area).Contains(last->rect))
            continue;
        wxWindow* farthest = last->window;
        auto* helper = dynamic_cast<wxScrollHelperBase*>(area);
        int unitX = 1, unitY = 1;
        helper->GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxPoint at =
            helper->CalcUnscrolledPosition(area->ScreenToClient(farthest->GetScreenRect().GetTopLeft()));
        helper->Scroll(unitX > 0 ? at.x / unitX : 0, unitY > 0 ? at.y / unitY : 0);
        // An area inside another is brought into the window by scrolling
        // that one (checked as its control).
        const wxRect view = viewOf(area);
        if (!pumpUntil([&] { return view.Intersects(farthest->GetScreenRect()); }, 500))
        {
            const wxPoint start = helper->GetViewStart();
            const wxSize virtualSize = area->GetVirtualSize();
            faults.push_back(describe(farthest) + ": scrolling to " + std::to_string(at.y) +
                             " (now at unit " + std::to_string(start.y) + " of " + std::to_string(unitY) +
                             " px, " + std::to_string(virtualSize.GetHeight()) +
                             " high) does not bring it into " + std::to_string(view.y) + "+" +
                             std::to_string(view.height));
        }
        helper->Scroll(0, 0);
    }
    return faults;
}

} // namespace

void expectLayoutAtEverySize(wxTopLevelWindow& window, bool resized)
{
    // Within the screen when the program shares it with other suites.
    const wxRect display = wxGetClientDisplayRect();
    const wxSize large(std::min(1400, display.GetWidth()), std::min(1000, display.GetHeight()));
    for (const wxSize& size : {wxDefaultSize, wxSize(640, 480), large})
    {
        if (size.IsFullySpecified() && !resized)
            break;
        if (size.IsFullySpecified())
            resizeAsUser(window, size.GetWidth(), size.GetHeight());
        const std::vector<std::string> faults = editorLayoutFaults(window);
        const wxSize now = window.GetSize();
        std::string shown;
        for (size_t i = 0; i < faults.size() && i < 6; ++i)
            shown += "\n  " + faults[i];
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults at " << now.GetWidth() << "x"
                                    << now.GetHeight()
                                    << (size.IsFullySpecified() ? " (resized)" : " (first size)") << shown;
        if (!faults.empty())
            break;
    }
}

std::vector<std::string> editorLayoutFaults(wxTopLevelWindow& window, int waitMs)
{
    std::vector<std::string> faults = faultsNow(window, waitMs);
    // A window manager's configure or stacking still on its way, or a large
    // panel still drawing, passes; a fault of the window's own stays.
    for (int retry = 0; retry < 3 && !faults.empty(); ++retry)
    {
        window.Raise();
        pumpEvents(500);
        faults = faultsNow(window, waitMs);
    }
    return faults;
}

} // namespace zentor::test
