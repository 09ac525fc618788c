#pragma once
// The main window's keyboard shortcuts: 37 named commands, each one key with
// its modifiers and the command id that the window handles, compiled into
// the toolkit's accelerator table in ascending order of the names. The main
// window installs the table on itself while it builds; the application
// deletes the manager at exit. GUI thread.

#include "foundation/Singleton.h"

#include <wx/accel.h>

#include <map>
#include <string>
#include <vector>

class wxWindow;

namespace zentor
{

class CommandManager : public Singleton<CommandManager>
{
public:
    struct Entry
    {
        // wxACCEL_NORMAL, wxACCEL_ALT or wxACCEL_CTRL.
        int flags = wxACCEL_NORMAL;
        // An upper-case letter or digit, or a WXK_* code.
        int keyCode = 0;
        int command = 0;
    };

    static constexpr size_t kCommandCount = 37;

    CommandManager();
    ~CommandManager() override;

    // Enters the 37 commands again and compiles the table.
    void buildCommands();
    // The table from the map, in the map's (name) order.
    void compileTable();
    // Compiles the table and installs it on the window.
    void applyTo(wxWindow* window);

    // Ordered by name, byte by byte.
    const std::map<std::string, Entry>& getCommands() const { return commands; }
    // The entries of the last compiled table, in table order.
    const std::vector<wxAcceleratorEntry>& getTableEntries() const { return tableEntries; }
    const wxAcceleratorTable& getTable() const { return table; }

private:
    std::map<std::string, Entry> commands;
    std::vector<wxAcceleratorEntry> tableEntries;
    wxAcceleratorTable table;
};

} // namespace zentor
