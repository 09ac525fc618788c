// The services the polyphonic module calls: the voice cloner and the
// progress window. Installed at start-up, read on the GUI thread.

#include "model/polyphony/VoiceCloner.h"
#include "model/services/ProgressWindowService.h"
#include "platform/seams/Seam.h"

#include <atomic>

namespace zentor
{

namespace
{
Seam<VoiceCloner> voiceCloner{"VoiceCloner"};
Seam<ProgressWindowService> progressWindowService{"ProgressWindowService"};
} // namespace

uint64_t VoiceCloner::reservedBytesOf(const Trunel&) const
{
    return 0;
}

VoiceCloner* VoiceCloner::installed()
{
    return voiceCloner.get();
}
void VoiceCloner::install(VoiceCloner* cloner)
{
    voiceCloner.set(cloner);
}
void setProgressWindowService(ProgressWindowService* service)
{
    progressWindowService.set(service);
}
ProgressWindowService* getProgressWindowService()
{
    return progressWindowService.get();
}

} // namespace zentor
