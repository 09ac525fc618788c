#pragma once
// Makes a copy of a polyphonic module's template group for a new voice.
// The patch serializer implements it: the template written as a group
// document and read back, in memory or through a temporary file made with
// mkstemp (never a guessed name). Tests install their own. GUI thread.

#include <cstdint>

namespace zentor
{

class Trunel;
class TrunelContext;
class TrunelGroup;

class VoiceCloner
{
public:
    virtual ~VoiceCloner() = default;
    // A new group equal to the template, with no parent, initialised under
    // the context; null when it could not be made. The caller owns it. The
    // caller saves the template's custom colour before and loads the
    // clone's after.
    virtual TrunelGroup* cloneVoice(TrunelGroup& templateGroup, TrunelContext* context) = 0;
    // What a copy of the module reserves when made beyond an ordinary
    // module, as its type declares; 0 unless the cloner knows more.
    virtual uint64_t reservedBytesOf(const Trunel& module) const;

    // The process-wide cloner; none until one is installed.
    static VoiceCloner* installed();
    static void install(VoiceCloner* cloner);
};

} // namespace zentor
