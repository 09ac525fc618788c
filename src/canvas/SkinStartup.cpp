/*
 * Replaces the skin singleton with one built from the given folders, then applies the user's skin
 * and cable preferences.
 */
#include "canvas/SkinStartup.h"

#include "canvas/Cable.h"
#include "canvas/Skin.h"
#include "foundation/Prefs.h"

namespace zentor
{

bool loadStartupSkin(const std::string& baseFolder, const std::array<std::string, 3>& dataFolders)
{
    SkinEnvironment environment;
    environment.baseFolder = baseFolder;
    environment.dataFolders = dataFolders;
    // A skin copies its environment when constructed, so the old one must go before the new
    // environment can take effect.
    Skin::destroy();
    Skin::setEnvironment(std::move(environment));
    std::string name = "default";
    Prefs::readString("Application.skinName", &name);
    const bool loaded = Skin::instance().load(name);
    int32_t steps = 30;
    Prefs::readInt("GL.cableSteps", &steps);
    canvas::Cable::setSegmentCount(steps);
    return loaded;
}

} // namespace zentor
