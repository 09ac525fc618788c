/*
 * Ties the four matrix classes to their registry names; the Arguments lists spell out constructor
 * forms, so AudioMatrix2 has one with a size and one with a size and a bool.
 */
#include "modules/matrix/Matrices.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/matrix/AudioMatrix.h"
#include "modules/matrix/MIDIMatrix.h"

namespace zentor
{

void bindMatrices(BuiltinModuleBinder& binder)
{
    using Binder = BuiltinModuleBinder;
    binder.bind<AudioMatrix>("AudioMatrix");
    binder.bind<AudioMatrix2, Binder::Arguments<int>, Binder::Arguments<int, bool>>("AudioMatrix2");
    binder.bind<MIDIMatrix>("MIDIMatrix");
    binder.bind<MIDIMatrix2, Binder::Arguments<int>>("MIDIMatrix2");
}

} // namespace zentor
