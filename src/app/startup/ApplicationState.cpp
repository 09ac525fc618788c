/*
 * Looks up a data folder by index and works out the window style of tool frames from the settings.
 */
#include "app/startup/ApplicationState.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"

#include <wx/defs.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

namespace zentor
{

bool ApplicationState::getDataDirectory(int index, std::string* folder) const
{
    if (index < 0 || static_cast<size_t>(index) >= dataFolders.size() || !folder)
        return false;
    *folder = dataFolders[static_cast<size_t>(index)];
    return !folder->empty();
}

long ApplicationState::toolFrameStyle()
{
    int floatOnParent = SettingsDefaults::Application_floatOnparent;
    Prefs::readInt(SettingsKeys::Application_floatOnparent, &floatOnParent);
    long style = wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
    // The flag needs a value of exactly 1; a stored 2 counts as off, just like 0.
    if (floatOnParent == 1)
        style |= wxFRAME_FLOAT_ON_PARENT;
    return style;
}

} // namespace zentor
