/*
 * Carries a type id, channels, parameters and stored values as given, adding no processing of its
 * own. If the type id marks a MIDI port, init registers the type name under the module's UID with
 * the installed MissingMIDIPorts, and the destructor unregisters by that UID, so the UID must not
 * change in between.
 */
#include "model/UnknownTrunel.h"

#include "foundation/Log.h"
#include "model/ChannelCounts.h"
#include "model/MissingMIDIPorts.h"

namespace zentor
{

UnknownTrunel::UnknownTrunel(const std::string& typeId) : patchTypeId(typeId)
{
    // The given id survives in patchTypeId, which the MIDI tests search.
    setTypeId(kTypeId);
    setTypeName(typeId);
    assignName(typeId);
    setActive(false);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(TrunelFlags::ProcessingMode | TrunelFlags::RandomizeMutate | TrunelFlags::Presets |
                       TrunelFlags::Offline);
    setKeepOpenUIParameter(true);
}

UnknownTrunel::~UnknownTrunel()
{
    setActive(true);
    MissingMIDIPorts* ports = MissingMIDIPorts::installed();
    if (!ports)
        return;
    if (isMIDIInputType())
        ports->unregisterMIDIInputName(getUID());
    else if (isMIDIOutputType())
        ports->unregisterMIDIOutputName(getUID());
}

bool UnknownTrunel::isMIDIInputType() const
{
    // Matches anywhere in the id, case-sensitively: "MidiInput_A" and "X.MidiInput_A" both count.
    return patchTypeId.find("MidiInput_") != std::string::npos;
}

bool UnknownTrunel::isMIDIOutputType() const
{
    return patchTypeId.find("MidiOutput_") != std::string::npos;
}

void UnknownTrunel::setChannels(int32_t audioIn, int32_t audioOut, int32_t midiIn, int32_t midiOut,
                                int32_t frequencyIn, int32_t frequencyOut, int32_t magnitudeIn,
                                int32_t magnitudeOut)
{
    // A failure is only logged; the caller gets no sign of it.
    if (!createChannelsWithCounts(*this, audioIn, audioOut, midiIn, midiOut, frequencyIn, frequencyOut,
                                  magnitudeIn, magnitudeOut))
        logError("UnknownTrunel::setChannels() create Channels failure");
}

bool UnknownTrunel::getStoredValue(const std::string& key, std::string& value) const
{
    // For a missing key, value stays untouched.
    auto it = storedValues.find(key);
    if (it == storedValues.end())
        return false;
    value = it->second;
    return true;
}

void UnknownTrunel::setStoredValue(const std::string& key, const std::string& value)
{
    storedValues[key] = value;
}

bool UnknownTrunel::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    MissingMIDIPorts* ports = MissingMIDIPorts::installed();
    if (!ports)
        return true;
    // Input is tested first, as in the destructor, so an id matching both is registered and
    // unregistered as an input.
    if (isMIDIInputType())
        ports->registerMIDIInputName(getUID(), getTypeName());
    else if (isMIDIOutputType())
        ports->registerMIDIOutputName(getUID(), getTypeName());
    return true;
}

bool UnknownTrunel::setParameter(int32_t id, const std::string& text)
{
    // Called for its effect, the result being dropped; the base setter then decides the return
    // value.
    getParameterOrPlaceholder(id, text);
    return Trunel::setParameter(id, text);
}

} // namespace zentor
