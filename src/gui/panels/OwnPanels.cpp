#include "gui/panels/OwnPanels.h"

namespace zentor
{

ContainedGUI* makeOwnPanel(const std::string&, Trunel&, wxWindow*)
{
    return nullptr;
}

} // namespace zentor
