#include "modules/keys/Keys.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/keys/KeySender.h"
#include "modules/keys/KeyStroke.h"

namespace zentor
{

void bindKeys(BuiltinModuleBinder& binder)
{
    binder.bind<KeySender>("KeySender");
    binder.bind<KeyStroke>("KeyStroke");
}

} // namespace zentor
