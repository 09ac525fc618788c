#pragma once

// Driving the preferences dialog of the program under test as a user does:
// its tabs, its drop-down lists, and the DSP page's buffer size applied.

#include "ProgramHarness.h"

#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "gui/dialogs/PreferencesDialog.h"
#include "gui/widgets/Choice.h"

#include <wx/dialog.h>
#include <wx/notebook.h>

#include <algorithm>
#include <string>

namespace zentor::test
{

// Clicks the notebook's tab of that page.
inline bool clickTab(Program& program, wxNotebook* book, size_t page)
{
    const wxSize size = book->GetSize();
    for (int y = 2; y < 60 && y < size.y; y += 4)
        for (int x = 2; x < size.x; x += 4)
            if (book->HitTest(wxPoint(x, y)) == int(page))
            {
                program.click(book->ClientToScreen(wxPoint(x + 4, y)));
                return program.waitUntil([&] { return book->GetSelection() == int(page); }, 2000);
            }
    return false;
}

// Opens the list with a click and clicks the item with that text in the
// popup: the popup is where the screen changed, its items stacked evenly
// down it.
inline bool pickItem(Program& program, wxChoice* choice, const std::string& item)
{
    const int index = choice->FindString(wxString::FromUTF8(item));
    if (index == wxNOT_FOUND)
        return false;
    const wxImage before = program.screen();
    program.click(centreOf(choice));
    program.pump(400);
    const wxImage after = program.screen();
    // The rows that changed under the list, in one run (a few unchanged
    // rows inside it) through its middle: elsewhere meters move.
    const wxRect box = choice->GetScreenRect();
    const int width = std::min(after.GetWidth(), before.GetWidth());
    const int height = std::min(after.GetHeight(), before.GetHeight());
    auto rowChanged = [&](int y)
    {
        for (int x = std::max(0, box.GetLeft()); x <= box.GetRight() && x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (after.GetData()[3L * (long(y) * after.GetWidth() + x) + c] !=
                    before.GetData()[3L * (long(y) * before.GetWidth() + x) + c])
                    return true;
        return false;
    };
    const int middle = box.GetTop() + box.GetHeight() / 2;
    int top = middle;
    int bottom = middle;
    for (int y = middle, gap = 0; y >= 0 && gap < 4; --y)
        gap = rowChanged(y) ? (top = y, 0) : gap + 1;
    for (int y = middle, gap = 0; y < height && gap < 4; ++y)
        gap = rowChanged(y) ? (bottom = y, 0) : gap + 1;
    const wxRect changed(box.GetLeft(), top, box.GetWidth(), bottom - top + 1);
    if (changed.GetHeight() <= choice->GetSize().y)
        return false;
    const int count = int(choice->GetCount());
    const int y = changed.GetTop() + (2 * index + 1) * changed.GetHeight() / (2 * count);
    program.click(wxPoint(changed.GetLeft() + changed.GetWidth() / 2, y));
    return program.waitUntil([&] { return choice->GetSelection() == index; }, 2000);
}

inline Choice* choiceOfRow(PrefPane& pane, const std::string& label)
{
    for (const auto& field : pane.getFields())
        if (field->getLabel() == label)
            return dynamic_cast<Choice*>(field->getControl());
    return nullptr;
}

// Edit > Preferences, the DSP page, "Buffer size: " set to `frames` and OK:
// true once the instance runs at that block size.
inline bool applyBlockSize(Program& program, const std::string& frames)
{
    bool picked = false;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* preferences = dynamic_cast<PrefDialog*>(&dialog);
            if (!preferences)
                return;
            size_t dspPage = 0;
            for (size_t i = 0; i < preferences->getPanes().size(); ++i)
                if (preferences->getPanes()[i]->getName() == "DSP")
                    dspPage = i;
            if (!clickTab(program, preferences->getNotebook(), dspPage))
                return;
            Choice* block = choiceOfRow(*preferences->getPanes()[dspPage], "Buffer size: ");
            picked = block && pickItem(program, block, frames);
            program.click(centreOf(dialog.FindWindow(picked ? wxID_OK : wxID_CANCEL)));
        });
    if (!program.chooseMenu("Edit", "Preferences") || !picked)
        return false;
    const unsigned size = unsigned(std::stoul(frames));
    return program.waitUntil([&] { return program.instance().getDSPInfo()->blockSize == size; });
}

} // namespace zentor::test
