#pragma once
// Clones a polyphonic module's voice through a group document held in
// memory: the template is written as a voice selection and built again in
// cloning mode, so the new voice gets fresh ids and hidden editors.

#include "model/polyphony/VoiceCloner.h"

namespace zentor
{

class VoiceDocumentCloner : public VoiceCloner
{
public:
    TrunelGroup* cloneVoice(TrunelGroup& templateGroup, TrunelContext* context) override;
    // What the factory says the module's type reserves.
    uint64_t reservedBytesOf(const Trunel& module) const override;
};

} // namespace zentor
