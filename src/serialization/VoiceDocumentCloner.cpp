/*
 * Writes the template group as a selection document into a string stream, reads that text into a
 * scratch group and hands over the one group built there.
 */
#include "serialization/VoiceDocumentCloner.h"

#include "factory/Factory.h"
#include "foundation/Log.h"
#include "model/groups/TrunelGroup.h"
#include "serialization/XMLSerializer.h"

#include <memory>
#include <sstream>

namespace zentor
{

TrunelGroup* VoiceDocumentCloner::cloneVoice(TrunelGroup& templateGroup, TrunelContext* context)
{
    DSPInfo* settings = templateGroup.getDSPInfo();
    if (settings == nullptr)
    {
        logError("VoiceDocumentCloner: the template has no DSP settings");
        return nullptr;
    }
    std::ostringstream document;
    {
        XMLSerializer writer;
        writer.saveSelection(templateGroup, document);
    }

    // The voice is built into a scratch group and taken out of it.
    auto scratch = std::make_unique<TrunelGroup>();
    scratch->init(context, settings);
    Trunel* built = nullptr;
    {
        // A second serializer reads, so no state of the writing one reaches the build.
        XMLSerializer reader;
        if (!reader.build(document.str(), *scratch, context, nullptr, true, &built, true) || built == nullptr)
            return nullptr;
    }
    // The voice must leave the scratch group before that group is destroyed on return.
    Trunel* taken = scratch->removeTrunel(built->getUID(), false, false);
    auto* voice = dynamic_cast<TrunelGroup*>(taken);
    if (voice == nullptr)
    {
        // Also reached when the removal returns null, where the delete below does nothing.
        logError("VoiceDocumentCloner: the voice document held no group");
        delete taken;
    }
    return voice;
}

uint64_t VoiceDocumentCloner::reservedBytesOf(const Trunel& module) const
{
    // Without a factory the answer is 0, the same as for a type that reserves nothing.
    return Singleton<Factory>::exists() ? Factory::instance().reservedBytesOf(module.getTypeId()) : 0;
}

} // namespace zentor
