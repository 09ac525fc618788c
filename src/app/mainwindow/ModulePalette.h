#pragma once
// The palette: a floating tool frame that shows every module type the
// factory knows as a tree built from the menu paths (categories separated
// by tabs), a History list of the types made so far with their use counts,
// and a search field with "Find Next" and "Use Next". Activating an entry
// adds a module of its type at (20, 20) on the window named "Patchbay"
// among the palette's parent and its descendants; dragging an entry carries
// its identifier as plain text.
//
// As a factory listener it follows the types that come and go, and every
// module the factory makes raises its type's count, stored as the integer
// setting "/History/<identifier>". History rows are keyed by identifier.
// The close box only hides the frame; "Palette.shown" records at
// destruction whether it was shown. GUI thread only.

#include "factory/FactoryListener.h"

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class wxTreeEvent;

namespace zentor
{

class TreeSearcher;
class TrunelInstance;

// What the palette asks of the patch window it finds by name.
class ModuleDropTarget
{
public:
    virtual ~ModuleDropTarget() = default;
    // Adds a module of that type at (x, y) in the window; the window reports
    // failures itself.
    virtual void addTrunel(const std::string& identifier, int x, int y) = 0;
};

// The data of a tree item: a branch's full path, or an entry's identifier.
class StringTreeData : public wxTreeItemData
{
public:
    StringTreeData(std::string text, std::string path, bool isEntry)
        : text(std::move(text)), path(std::move(path)), isEntry(isEntry)
    {
    }
    std::string text;
    // The item's key in the palette's path map.
    std::string path;
    bool isEntry;
};

class TrunelsTree : public wxFrame, public FactoryListener
{
public:
    enum : int
    {
        TreeId = 101,
        HistoryId = 102,
        UseNextId = 103,
    };
    static constexpr int kDropX = 20;
    static constexpr int kDropY = 20;

    // Hidden until shown; loads the History and the factory's types and
    // registers with the factory.
    TrunelsTree(wxWindow* parent, const wxPoint& position, const wxSize& size);
    ~TrunelsTree() override;

    bool Show(bool show = true) override;
    bool isShownRecorded() const { return shown; }

    // The instance whose patch window takes the modules (not owned).
    void setInstance(TrunelInstance* running) { instance = running; }

    // --- FactoryListener ---
    void trunelsAdded(const std::vector<TrunelDescription>& descriptions) override;
    void trunelsRemoved(const std::vector<TrunelDescription>& descriptions) override;
    void trunelCreated(const std::string& identifier) override;

    // Removes every History row; the stored counts are the caller's.
    void clearHistory();
    // Sorts the History by count, larger first, when it needs it (idle).
    void sortHistory();

    // Adds the activated tree item's module; nothing for a branch.
    void activateTreeItem(const wxTreeItemId& item);
    void activateHistoryRow(long row);
    // Finds the next tree item whose label holds the search text (any case),
    // from after the selection; selects the root when none follows.
    bool findNext();
    // Finds the next match and activates it.
    void useNext();

    wxTreeCtrl* getTree() const { return tree; }
    wxListCtrl* getHistory() const { return history; }
    wxTextCtrl* getSearchField() const;
    TreeSearcher* getSearcher() const { return searcher; }
    wxTreeItemId getRoot() const { return root; }
    // The item of a tab-separated path; invalid when there is none.
    wxTreeItemId findPath(const std::string& path) const;
    // "name|count" for each History row, top to bottom.
    std::vector<std::string> historyRows() const;
    bool isHistoryUnsorted() const { return historyUnsorted; }

private:
    struct HistoryRow
    {
        std::string identifier;
        int count = 0;
    };

    wxTreeItemId findOrCreate(const std::string& path, const TrunelDescription& description);
    // Deletes the item, and its parent when that is left empty; the item is
    // taken by value since its path's entry goes with it.
    void deleteItem(wxTreeItemId item);
    void forgetPaths(const wxTreeItemId& item);
    void loadHistory();
    // The row showing the identifier; -1 when there is none.
    long findRow(const std::string& identifier) const;
    void setRowCount(long row, int count);
    void appendRow(const std::string& identifier, const std::string& name, int count);
    void addToPatchWindow(const std::string& identifier);
    // Starts a drag of the identifier as plain text.
    void dragIdentifier(const std::string& identifier);
    static int wxCALLBACK compareRows(wxIntPtr first, wxIntPtr second, wxIntPtr palette);

    wxTreeCtrl* tree = nullptr;
    wxListCtrl* history = nullptr;
    TreeSearcher* searcher = nullptr;
    wxTreeItemId root;
    std::map<std::string, wxTreeItemId> pathItems;
    // Keyed by the value each History row carries.
    std::map<long, HistoryRow> rows;
    long nextRowKey = 0;
    std::set<void*> touchedParents;
    wxFont italicFont;
    TrunelInstance* instance = nullptr;
    bool shown = false;
    bool historyUnsorted = false;
    bool registered = false;
};

} // namespace zentor
