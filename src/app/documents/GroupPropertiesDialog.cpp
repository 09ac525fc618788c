#include "app/documents/GroupPropertiesDialog.h"

#include "gui/dialogs/GroupConfigDialog.h"

#include <wx/app.h>

namespace zentor
{

void readDialogValues(const GroupConfigDialog& dialog, canvas::GroupProperties& values)
{
    // The dialog gives inputs then outputs; the values pair each kind's
    // input with its output.
    auto& c = values.channelCounts;
    dialog.getChannelCounts(c[0], c[2], c[4], c[6], c[1], c[3], c[5], c[7]);
    values.author = dialog.getAuthor();
    values.name = dialog.getName();
    values.displayPath = dialog.getDisplayPath();
    dialog.getVersion(values.versionMajor, values.versionMinor);
}

bool GroupPropertiesDialogPort::ask(TrunelGroup& group, canvas::GroupProperties& values)
{
    GroupConfigDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, group);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    readDialogValues(dialog, values);
    return true;
}

} // namespace zentor
