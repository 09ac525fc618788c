#include "platform/hostlink/LinkLayout.h"

#include <cstdlib>
#include <unistd.h>

namespace zentor::hostlink
{

namespace
{

std::string withTag(std::string name)
{
    const char* tag = std::getenv("TRUNEL_LINK_TAG");
    if (tag != nullptr && *tag != '\0')
        name += std::string("-") + tag;
    return name;
}

} // namespace

float* linkAudioChannel(LinkDataBlock& block, int32_t channel, int32_t blockSize)
{
    if (channel < 0 || channel >= kLinkMaxChannels || blockSize < 1 || blockSize > kLinkMaxFrames)
        return nullptr;
    return block.audioOut + static_cast<size_t>(channel) * static_cast<size_t>(blockSize);
}

std::string linkDataBlockName()
{
    return withTag("/TrunelReWireDasta-" + std::to_string(geteuid()));
}

std::string linkControlBlockName()
{
    return withTag("/TrunelReWireKeys-" + std::to_string(geteuid()));
}

std::string linkSocketName()
{
    return withTag("truneltestpipe");
}

std::string linkSocketPath(const std::string& folder)
{
    return folder + "/" + linkSocketName();
}

} // namespace zentor::hostlink
