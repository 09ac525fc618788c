/*
 * Ties each registry name to its class; the four sized modules are constructed from an unsigned
 * int and an int, while OSCMIDI is bound without such arguments.
 */
#include "modules/osc/OSCModules.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/osc/OSCCreator.h"
#include "modules/osc/OSCExtractor.h"
#include "modules/osc/OSCMIDI.h"

namespace zentor
{

void bindOSCModules(BuiltinModuleBinder& binder)
{
    using Sized = BuiltinModuleBinder::Arguments<unsigned int, int>;
    binder.bind<OSCExtractor, Sized>("OSCExtractor");
    binder.bind<OSCExtractor2, Sized>("OSCExtractor2");
    binder.bind<OSCCreator, Sized>("OSCCreator");
    binder.bind<OSCCreator2, Sized>("OSCCreator2");
    binder.bind<OSCMIDI>("OSCMIDI");
}

} // namespace zentor
