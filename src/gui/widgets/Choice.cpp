/*
 * Adds wheel stepping and the parameter menu to the toolkit's drop-down list, and a variant that
 * measures a list once per cache name. Event handlers are bound in the constructors, but native
 * right clicks are forwarded only once the control has been created. The two caches are shared by
 * name and have no removal, so lists under one name should be alike.
 */
#include "gui/widgets/Choice.h"

#include "gui/widgets/NativeRightClick.h"
#include "gui/widgets/ParameterMenu.h"

#include <wx/settings.h>

#include <algorithm>
#include <map>
#include <vector>

using zentor::ParameterMenuLayout;

wxIMPLEMENT_DYNAMIC_CLASS(Choice, wxChoice);
wxIMPLEMENT_DYNAMIC_CLASS(CachedChoice, Choice);

namespace
{

// Filled on the first use of a name and kept for the whole run.
std::map<std::string, int>& storageHints()
{
    static std::map<std::string, int> hints;
    return hints;
}

std::map<std::string, wxSize>& bestSizes()
{
    static std::map<std::string, wxSize> sizes;
    return sizes;
}

} // namespace

Choice::Choice()
{
    bindEvents();
}

Choice::Choice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int count,
               const wxString choices[])
    : wxChoice(parent, id, position, size, count, choices, 0, wxDefaultValidator, wxChoiceNameStr)
{
    bindEvents();
    zentor::forwardNativeRightClicks(this);
}

Choice::Choice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
               const wxArrayString& choices)
    : wxChoice(parent, id, position, size, choices, 0, wxDefaultValidator, wxChoiceNameStr)
{
    bindEvents();
    zentor::forwardNativeRightClicks(this);
}

bool Choice::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int count,
                    const wxString choices[])
{
    if (!wxChoice::Create(parent, id, position, size, count, choices, 0, wxDefaultValidator, wxChoiceNameStr))
        return false;
    zentor::forwardNativeRightClicks(this);
    return true;
}

void Choice::bindEvents()
{
    zentor::bindParameterMenu(*this, listener, ParameterMenuLayout::ListAndCheckBox);
    Bind(wxEVT_MOUSEWHEEL, &Choice::onMouseWheel, this);
}

void Choice::onMouseWheel(wxMouseEvent& event)
{
    // Not skipped: the native list would step on its own as well.
    const int count = int(GetCount());
    if (count == 0)
        return;
    // Gives -1 when nothing is selected: a step up makes -2, a step down 0, and the clamp turns
    // both into 0. On the last of 3 items a step down makes 3, clamped back to 2, and no event is
    // sent.
    const int current = GetSelection();
    int target = current;
    if (event.GetWheelRotation() > 0)
        target = current - 1;
    else if (event.GetWheelRotation() < 0)
        target = current + 1;
    target = std::clamp(target, 0, count - 1);
    if (target == current)
        return;
    SetSelection(target);
    // SetSelection sends no event by itself, so listeners would miss the step without this one.
    wxCommandEvent selected(wxEVT_CHOICE, GetId());
    selected.SetEventObject(this);
    GetEventHandler()->ProcessEvent(selected);
    Refresh(true);
}

CachedChoice::CachedChoice() = default;

// Creates in two steps through the default base constructor, which binds the events. The name has
// to be set before Create, which looks it up, and from this body the control already uses its own
// DoGetBestSize.
CachedChoice::CachedChoice(const std::string& cacheName, wxWindow* parent, wxWindowID id,
                           const wxPoint& position, const wxSize& size, int count, const wxString choices[])
    : cacheName(cacheName)
{
    Create(parent, id, position, size, count, choices);
}

CachedChoice::CachedChoice(const std::string& cacheName, wxWindow* parent, wxWindowID id,
                           const wxPoint& position, const wxSize& size, const wxArrayString& choices)
    : cacheName(cacheName)
{
    // Create wants a plain array, so the strings are copied into one that lasts for the call.
    const std::vector<wxString> texts(choices.begin(), choices.end());
    Create(parent, id, position, size, int(texts.size()), texts.empty() ? nullptr : texts.data());
}

bool CachedChoice::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                          int count, const wxString choices[])
{
    if (!wxChoice::Create(parent, id, position, size, count, choices, 0, wxDefaultValidator, wxChoiceNameStr))
        return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // Only the first list of a name is counted: "ab" and "cde" give 5, and later lists leave that
    // as it is.
    if (storageHints().count(cacheName) == 0)
    {
        int length = 0;
        for (int i = 0; i < count; ++i)
            length += int(choices[i].length());
        storageHints()[cacheName] = length;
    }
    zentor::forwardNativeRightClicks(this);
    // Extents left at their default are filled in from the best size, which may come from the
    // cache.
    SetInitialSize(size);
    return true;
}

int CachedChoice::storageHint(const std::string& cacheName)
{
    auto found = storageHints().find(cacheName);
    return found == storageHints().end() ? -1 : found->second;
}

// The first control of a name measures for all; later ones get that size even if their items
// differ.
wxSize CachedChoice::DoGetBestSize() const
{
    auto found = bestSizes().find(cacheName);
    if (found == bestSizes().end())
        found = bestSizes().emplace(cacheName, wxChoice::DoGetBestSize()).first;
    return found->second;
}
