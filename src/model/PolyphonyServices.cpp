// The services the polyphonic module calls: the voice cloner and the
// progress window. Installed at start-up, read on the GUI thread.

#include "model/ProgressWindowService.h"
#include "model/VoiceCloner.h"

#include <atomic>

namespace zentor
{

namespace
{
std::atomic<VoiceCloner*> voiceCloner{nullptr};
std::atomic<ProgressWindowService*> progressWindowService{nullptr};
} // namespace

uint64_t VoiceCloner::reservedBytesOf(const Trunel&) const
{
    return 0;
}

VoiceCloner* VoiceCloner::installed()
{
    return voiceCloner.load();
}
void VoiceCloner::install(VoiceCloner* cloner)
{
    voiceCloner.store(cloner);
}
void setProgressWindowService(ProgressWindowService* service)
{
    progressWindowService.store(service);
}
ProgressWindowService* getProgressWindowService()
{
    return progressWindowService.load();
}

} // namespace zentor
