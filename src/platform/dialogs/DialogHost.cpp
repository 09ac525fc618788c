/*
 * Keeps one seam for each of the two dialog interfaces; the setters and getters just forward to
 * them, so installing one host leaves the other as it was.
 */
#include "platform/dialogs/DialogHost.h"

#include "platform/dialogs/FileDialogHost.h"
#include "platform/seams/Seam.h"

namespace zentor::platform
{

namespace
{
Seam<DialogHost> installed{"platform::DialogHost"};
Seam<FileDialogHost> installedFileDialogs{"platform::FileDialogHost"};
} // namespace

void setDialogHost(DialogHost* host)
{
    installed.set(host);
}

DialogHost* dialogHost()
{
    return installed.get();
}

void setFileDialogHost(FileDialogHost* host)
{
    installedFileDialogs.set(host);
}

FileDialogHost* fileDialogHost()
{
    return installedFileDialogs.get();
}

} // namespace zentor::platform
