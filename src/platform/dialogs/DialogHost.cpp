#include "platform/dialogs/DialogHost.h"

#include "platform/dialogs/FileDialogHost.h"

namespace zentor::platform
{

namespace
{
DialogHost* installed = nullptr;
FileDialogHost* installedFileDialogs = nullptr;
} // namespace

void setDialogHost(DialogHost* host)
{
    installed = host;
}

DialogHost* dialogHost()
{
    return installed;
}

void setFileDialogHost(FileDialogHost* host)
{
    installedFileDialogs = host;
}

FileDialogHost* fileDialogHost()
{
    return installedFileDialogs;
}

} // namespace zentor::platform
