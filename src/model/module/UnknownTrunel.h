#pragma once
// The placeholder of a module whose type no factory knows (a plug-in that is
// not installed, an absent device, a type of a newer version). It does
// nothing but keep what the patch said about the module (unique id, name,
// type, channels and their links, parameters by id, custom data, presets and
// a few named values), so that saving writes it back unchanged and the
// links of its neighbours survive. It stays inactive: it never gathers
// inputs or processes, and every pull hands out its first, silent outputs.
//
// A placeholder of a missing MIDI port files the port's name with the
// installed MissingMIDIPorts (the device manager), so the port is reconnected
// when it comes back.
// GUI thread, like the patch reader that makes it.

#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"

#include <map>
#include <string>

namespace zentor
{

class UnknownTrunel : public Trunel, public PlaceholderModule
{
public:
    static constexpr char kTypeId[] = "com.zentor.UnknownTrunel";

    explicit UnknownTrunel(const std::string& patchTypeId);
    // Unregisters the MIDI port name; the channels are freed like an active module's.
    ~UnknownTrunel() override;

    const std::string& getOriginalTypeId() const override { return patchTypeId; }
    void setOriginalTypeName(const std::string& name) { setTypeName(name); }
    // The editor kind the patch gave the module, so its editor state is saved again.
    void setOriginalEditorKind(int32_t kind) { setEditorKind(kind); }
    void setEditorWasOpen(bool open) { editorOpen = open; }
    bool editorWasOpen() const override { return editorOpen; }

    // The eight counts in the order audio in, audio out, MIDI in, MIDI out,
    // frequency in, frequency out, magnitude in, magnitude out; builds the
    // channels (init must have given the DSP settings).
    void setChannels(int32_t audioIn, int32_t audioOut, int32_t midiIn, int32_t midiOut, int32_t frequencyIn,
                     int32_t frequencyOut, int32_t magnitudeIn, int32_t magnitudeOut);

    // Named values the patch reader files and the writer writes back.
    bool getStoredValue(const std::string& key, std::string& value) const override;
    void setStoredValue(const std::string& key, const std::string& value);
    const std::map<std::string, std::string>& getStoredValues() const { return storedValues; }

    void process() override {}
    // Stores the context and the settings, builds no channel, registers a
    // missing MIDI port.
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    // An id the placeholder lacks gets a Text parameter holding the value.
    bool setParameter(int32_t id, const std::string& text) override;
    // The parameter with the id, made when the placeholder lacks it: a Text
    // parameter holding defaultText that keeps whatever user range it is
    // given, since the placeholder does not know the range it stands for.
    Parameter* keptParameter(int32_t id, const std::string& defaultText = "0.0");

private:
    bool isMIDIInputType() const;
    bool isMIDIOutputType() const;

    std::string patchTypeId;
    std::map<std::string, std::string> storedValues;
    bool editorOpen = false;
};

} // namespace zentor
