#include "platform/dialogs/DialogHost.h"

namespace zentor::platform
{

namespace
{
DialogHost* installed = nullptr;
}

void setDialogHost(DialogHost* host)
{
    installed = host;
}

DialogHost* dialogHost()
{
    return installed;
}

} // namespace zentor::platform
