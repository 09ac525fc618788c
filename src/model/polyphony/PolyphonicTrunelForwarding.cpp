// Where the polyphonic module's forwarding differs from the other group
// wrappers: the template voice (voice 0) is the group the operations reach,
// the other voices are never addressed (their parameters follow the
// template's) but start, stop and change parent and offline state with it.
// With no voice left (after takeFirstVoice) the operations fall back to the
// module base.

#include "model/polyphony/PolyphonicTrunel.h"

#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

TrunelGroup* PolyphonicTrunel::runningGroup(size_t index) const
{
    return index < voices.size() ? voices[index] : nullptr;
}

bool PolyphonicTrunel::isOwnUpdateId(int32_t id) const
{
    return isOwnFive(id) || id == GroupParameter::SetAsCurrent;
}

void PolyphonicTrunel::getParameterLinks(ParameterLinkList& list) const
{
    ParameterLinkList found;
    if (TrunelGroup* first = templateVoice())
    {
        first->getParameterLinks(found);
        auto hiddenEnd = [first](const Parameter* end)
        { return end != nullptr && end->getSource() == first && isOwnFour(end->getId()); };
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const ParameterLinkPair& pair)
                                   { return hiddenEnd(pair.producer) || hiddenEnd(pair.listener); }),
                    found.end());
    }
    ParameterSource::getParameterLinks(found);
    auto toVoice = [this](const ParameterLinkPair& pair)
    {
        const ParameterSource* owner = pair.listener != nullptr ? pair.listener->getSource() : nullptr;
        if (owner == nullptr)
            return false;
        for (const TrunelGroup* voice : voices)
            if (voice->getUID() == owner->getUID())
                return true;
        return false;
    };
    found.erase(std::remove_if(found.begin(), found.end(), toVoice), found.end());
    list.insert(list.end(), found.begin(), found.end());
}

void PolyphonicTrunel::setUID(const std::string& uid)
{
    Trunel::setUID(uid);
    if (TrunelGroup* first = templateVoice())
    {
        first->setVoice(first->isVoice(), uid);
        first->setWrapped(first->isWrapped(), uid);
    }
}

bool PolyphonicTrunel::resetDSPInfo(DSPInfo* settings)
{
    bool ok = Trunel::resetDSPInfo(settings);
    reserveMIDIOutputs();
    for (size_t i = 0; ok && i < voices.size(); ++i)
        ok = voices[i]->resetDSPInfo(settings);
    return ok;
}

} // namespace zentor
