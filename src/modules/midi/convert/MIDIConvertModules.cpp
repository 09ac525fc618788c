/*
 * Ties each converter class to the string key it is registered under, through one templated bind
 * call for each class.
 */
#include "modules/midi/convert/MIDIConvertModules.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midi/convert/MIDIConvertCreators.h"
#include "modules/midi/convert/MIDIConvertExtractors.h"
#include "modules/midi/convert/MIDIConvertNoteExtractor.h"
#include "modules/midi/convert/MIDIConvertNotes.h"
#include "modules/midi/convert/MIDIConvertToValue.h"
#include "modules/midi/convert/MIDIConvertWatchers.h"

namespace zentor
{

void bindMIDIConverters(BuiltinModuleBinder& binder)
{
    binder.bind<MIDIToValue>("MIDIToValue");

    binder.bind<MIDICCCreator>("MIDICCCreator");
    binder.bind<MIDICCCreatorMulti>("MIDICCCreatorMulti");
    binder.bind<MIDIAftertouchCreator>("MIDIAftertouchCreator");
    binder.bind<MIDIChannelPressureCreator>("MIDIChannelPressureCreator");
    binder.bind<MIDIPitchbendCreator>("MIDIPitchbendCreator");
    binder.bind<MIDIProgramChangeCreator>("MIDIProgramChangeCreator");
    binder.bind<MIDIMessageCreator>("MIDIMessageCreator");

    binder.bind<MIDICCExtractor>("MIDICCExtractor");
    binder.bind<MIDICCExtractorMulti>("MIDICCExtractorMulti");
    // This and the next five names are aliases of MIDIKindExtractor. Its constructor is defined in
    // MIDIConvertExtractors.cpp, so a new kind bound here also needs an explicit instantiation
    // there.
    binder.bind<MIDIAftertouchExtractor>("MIDIAftertouchExtractor");
    binder.bind<MIDIChannelPressureExtractor>("MIDIChannelPressureExtractor");
    binder.bind<MIDIPitchbendExtractor>("MIDIPitchbendExtractor");
    binder.bind<MIDIProgramChangeExtractor>("MIDIProgramChangeExtractor");
    // The argument list makes the registration use the constructor with an int; the value it
    // receives does not change the module.
    binder.bind<MIDIChannelExtractor, BuiltinModuleBinder::Arguments<int>>("MIDIChannelExtractor");
    binder.bind<MIDIMessageExtractor>("MIDIMessageExtractor");

    binder.bind<TrunelMIDINoteCreator>("TrunelMIDINoteCreator");
    binder.bind<MIDINoteCreator2>("MIDINoteCreator2");
    binder.bind<MIDINoteExtractor2>("MIDINoteExtractor2");
    // The key is the class name, while the constructor sets "Note Extractor" as the type name, so
    // the two must not be taken for each other.
    binder.bind<TrunelMIDIToFreqAmp>("TrunelMIDIToFreqAmp");

    binder.bind<MIDIActivity>("MIDIActivity");
    binder.bind<MIDINoteCloser>("MIDINoteCloser");
    binder.bind<MIDITimeDelta>("MIDITimeDelta");
    binder.bind<MIDIVoiceCounter>("MIDIVoiceCounter");
}

} // namespace zentor
