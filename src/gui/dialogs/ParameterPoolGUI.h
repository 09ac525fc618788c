#pragma once
// The "Parameters" window: every parameter the parameter pool registered,
// once in a source tree and once in a target tree (modules by name, a
// group's own parameters before its modules, parameters by id), and the
// list of links. The user links a source to targets (or a module's
// parameters to another's, index by index), unlinks, moves a link's source
// or target, sorts a column and copies the list with "C". Links are made
// and removed only through the pool, which tells this window of every
// change made elsewhere. Its close box only hides it.
//
// Each row keeps its link's two parameters and their owners, so a source
// the pool forgets in its destructor is dropped by pointer, without calling
// it. Renames reach the window through its listener; one announced on
// another thread is handed to the GUI thread by unique id and parameter id.
// GUI thread only.

#include "model/parameters/ParameterServices.h"

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;

namespace zentor
{

class NamedObject;
class Parameter;
class ParameterSource;
class ZButton;

class ParameterPoolGUI : public wxFrame, public ParameterPoolWindow
{
public:
    enum Id
    {
        LinkButton = 10001,
        LinksList = 10200,
        SourceTree = 10300,
        TargetTree = 10400,
        UnlinkButton = 10500,
        ReplaceSourceButton = 10501,
        ReplaceTargetButton = 10502,
    };

    // showError shows one of the window's own messages as an error.
    ParameterPoolGUI(wxWindow* parent, const wxPoint& position, const wxSize& size, long style,
                     std::function<void(const std::string& text)> showError);
    ~ParameterPoolGUI() override;

    // --- ParameterPoolWindow ---
    void addLinkRow(Parameter* source, Parameter* target) override;
    bool removeLinkRow(Parameter* source, Parameter* target) override;
    void addParameterToTrees(Parameter* parameter, bool sorted) override;
    void removeParameterFromTrees(Parameter* parameter, bool fromTrees) override;
    void removeTrunelFromTrees(ParameterSource* module) override;
    void forgetSource(const ParameterSource* source) override;

    // "Voice.Osc [Frequency]": the names of the groups holding the module,
    // outermost first, the module's name, then the parameter's name.
    static std::string displayName(const Parameter* parameter);

    // The commands, as the buttons and keys run them.
    void link();
    void unlink();
    void replaceLinkSource();
    void replaceLinkTarget();
    void sortByColumn(int column);
    // "source -> target" lines in the order the links were made.
    std::string linksText() const;

    wxTreeCtrl* getSourceTree() const { return sourceSide.tree; }
    wxTreeCtrl* getTargetTree() const { return targetSide.tree; }
    wxListCtrl* getLinksList() const { return linksList; }
    // The parameter of a tree item; null for the top and module items.
    static Parameter* parameterOf(wxTreeCtrl* tree, const wxTreeItemId& item);
    // The item that stands for the module with that unique id.
    wxTreeItemId moduleItem(wxTreeCtrl* tree, const std::string& uid) const;

private:
    class RenameListener;
    struct Side
    {
        wxTreeCtrl* tree = nullptr;
        wxTreeItemId top;
        std::map<std::string, wxTreeItemId> modules;
    };
    struct Row
    {
        Parameter* source = nullptr;
        Parameter* target = nullptr;
        const ParameterSource* sourceOwner = nullptr;
        const ParameterSource* targetOwner = nullptr;
        std::string sourceText;
        std::string targetText;
    };

    void buildContent();
    void fillTrees();
    void addParameterToTree(Side& side, Parameter* parameter, bool sorted);
    wxTreeItemId findParentItem(Side& side, ParameterSource* module);
    void addTrunelToTrees(ParameterSource* module);
    void removeParameterFromTree(Side& side, const Parameter* parameter);
    void deleteModuleItem(Side& side, const std::string& uid);
    std::string uidOfItem(const Side& side, const wxTreeItemId& item) const;

    long rowIndex(long rowId) const;
    std::vector<long> selectedRowIds() const;
    // Forgets the row and deletes it from the list; the pool is not told.
    void dropRow(long rowId);
    // Unlinks the row's link through the pool and drops the row; false when
    // the row has no link record (it is deleted all the same).
    bool unlinkRow(long rowId, const char* missingText, Row& unlinked);
    void dropRowsWhere(const std::function<bool(const Row&)>& matches);
    void countRow(const Parameter* parameter, int change);
    void enableRowButtons(bool enable);
    void disableRowButtonsWhenEmpty();
    void linkAndShow(Parameter* source, Parameter* target);

    void onClose(wxCloseEvent& event);
    void onCommand(wxCommandEvent& event);
    void onKeyDown(wxListEvent& event);
    void onColumnClick(wxListEvent& event);
    void onItemSelected(wxListEvent& event);
    void onItemDeselected(wxListEvent& event);
    static int wxCALLBACK compareCallback(wxIntPtr first, wxIntPtr second, wxIntPtr poolNumber);
    int compareRows(long first, long second) const;

    // Renames, on the GUI thread.
    void sourceRenamed(ParameterSource* source, const std::string& name);
    void parameterRenamed(Parameter* parameter, const std::string& name);
    void refreshRowTexts(long rowId, Row& row);

    std::function<void(const std::string& text)> showError;
    Side sourceSide;
    Side targetSide;
    wxListCtrl* linksList = nullptr;
    ZButton* unlinkButton = nullptr;
    ZButton* replaceSourceButton = nullptr;
    ZButton* replaceTargetButton = nullptr;
    std::map<long, Row> rows;
    std::map<const Parameter*, int> rowsOfParameter;
    // The unique id each module with items had when its items were made.
    std::map<const ParameterSource*, std::string> uidOfOwner;
    long nextRowId = 0;
    std::map<int, bool> sortAscending{{0, false}, {1, false}};
    int sortColumn = 0;
    bool fillingTrees = false;
    std::vector<std::pair<const Parameter*, const wxTreeCtrl*>> pairsAdded;
    int32_t poolNumber = 0;
    wxFont groupFont;
    std::unique_ptr<RenameListener> renames;
};

} // namespace zentor
