/*
 * Keeps the patch data of a module of unknown type and does no processing with it. The constructor
 * takes the patch's type id and turns the module inactive; init then stores the settings that
 * setChannels relies on and files a MIDI port name under the module's uid. Parameters are made on
 * demand as their ids arrive, and the destructor withdraws the port name under the same uid.
 */
#include "model/module/UnknownTrunel.h"

#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/midi/MissingMIDIPorts.h"
#include "model/module/ChannelCounts.h"
#include "model/parameters/Parameter.h"

namespace zentor
{

namespace
{

// A parameter of the type the placeholder stands for: its user range is
// kept as read, to be written back.
class KeptParameter : public Parameter
{
public:
    KeptParameter(ParameterSource* owner, int32_t id, const std::string& name, const std::string& text)
        : Parameter(owner, id, name, text, GuiType::NoGui, true, "", DisplayCurve::Linear)
    {
    }
    bool setUserMin(double value) override
    {
        keepUserBound(value, true);
        return true;
    }
    bool setUserMax(double value) override
    {
        keepUserBound(value, false);
        return true;
    }
};

} // namespace

UnknownTrunel::UnknownTrunel(const std::string& typeId) : patchTypeId(typeId)
{
    setTypeId(kTypeId);
    // Type name and display name both start as the raw type id, until setOriginalTypeName replaces
    // the type name.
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
    // Has to happen here, before the base destructor runs, for the channels to be freed as an
    // active module's are.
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
    // Matches anywhere in the id, so a prefix such as "com.zentor." does not matter, but the
    // underscore is required.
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
    // A failure is only logged; the caller gets no result to check.
    if (!createChannelsWithCounts(*this, audioIn, audioOut, midiIn, midiOut, frequencyIn, frequencyOut,
                                  magnitudeIn, magnitudeOut))
        logError("UnknownTrunel::setChannels() create Channels failure");
}

bool UnknownTrunel::getStoredValue(const std::string& key, std::string& value) const
{
    auto it = storedValues.find(key);
    // On an unknown key the caller's value stays untouched.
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
    // Files the type name as it stands now, so a name set after init does not reach the
    // registration.
    if (isMIDIInputType())
        ports->registerMIDIInputName(getUID(), getTypeName());
    else if (isMIDIOutputType())
        ports->registerMIDIOutputName(getUID(), getTypeName());
    return true;
}

Parameter* UnknownTrunel::keptParameter(int32_t id, const std::string& defaultText)
{
    // An existing parameter comes back unchanged and defaultText is ignored.
    if (Parameter* existing = getParameter(id))
        return existing;
    auto* kept = new KeptParameter(this, id, translate("Parameter ") + std::to_string(id), defaultText);
    parameters[id] = kept;
    return kept;
}

bool UnknownTrunel::setParameter(int32_t id, const std::string& text)
{
    // Makes sure the id exists before the base class sets it.
    keptParameter(id, text);
    return Trunel::setParameter(id, text);
}

} // namespace zentor
