// The host callback of module plug-ins: parameters, media slots, names and
// the user range. Runs on the thread the plug-in calls from.

#include "foundation/Singleton.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "plugins/module/TrunelPlug.h"

#include <algorithm>
#include <cstring>

namespace zentor
{
namespace
{

// A text handed in by the plug-in, read no further than the host's buffer size.
std::string pluginText(const void* data)
{
    const char* text = static_cast<const char*>(data);
    return std::string(text, strnlen(text, kTrunelHostTextSize));
}

} // namespace

// The record's owner pointer leads from this static function back to the module; a record without
// one is ignored.
void TrunelPlug::hostCallback(TrunelPluginHost* record, int32_t opcode, int32_t index, void* data)
{
    if (!record || !record->owner)
        return;
    static_cast<TrunelPlug*>(record->owner)->answer(opcode, index, data);
}

void TrunelPlug::answer(int32_t opcode, int32_t index, void* data)
{
    // This opcode needs no data, so it is handled ahead of the null test that ends the others.
    if (opcode == kTrunelRenameChannels)
    {
        nameChannels();
        return;
    }
    if (!data)
        return;
    // These three are settled before the parameter lookup below: for media the index is a slot and
    // for a rename it is unused, so a failed lookup must not end the call.
    switch (opcode)
    {
    case kTrunelGetMedia:
        holdMedia(index, static_cast<TrunelMedia*>(data));
        return;
    case kTrunelRename:
        setName(pluginText(data));
        return;
    case kTrunelSetUserRange:
        setUserRange(index, static_cast<const double*>(data));
        return;
    default:
        break;
    }

    Parameter* parameter = getParameter(index);
    if (!parameter)
        return;
    switch (opcode)
    {
    case kTrunelGetNumber:
        parameter->getValue(*static_cast<double*>(data));
        break;
    case kTrunelGetText:
    {
        std::string text;
        parameter->getValue(text);
        // One byte is kept for the zero: a text of 2000 bytes is cut to 1023, and the zero lands
        // at index 1023.
        const size_t length = std::min(text.size(), size_t(kTrunelHostTextSize - 1));
        std::memcpy(data, text.data(), length);
        static_cast<char*>(data)[length] = 0;
        break;
    }
    case kTrunelGetInteger:
    {
        int value = 0;
        parameter->getValue(value);
        *static_cast<int32_t*>(data) = value;
        break;
    }
    case kTrunelSetNumber:
        setParameterDouble(parameter, *static_cast<const double*>(data));
        // The flag is true for negative ids only: id 5 passes false, id -2 passes true.
        fireParameterUpdate(parameter, index < 0);
        break;
    case kTrunelSetText:
        setParameterText(parameter, pluginText(data));
        fireParameterUpdate(parameter, index < 0);
        break;
    case kTrunelSetInteger:
        setParameterInt(parameter, *static_cast<const int32_t*>(data));
        fireParameterUpdate(parameter, index < 0);
        break;
    case kTrunelSetEnabled:
        // Any value other than 1 passes false, and no update is fired here.
        setParameterState(parameter, *static_cast<const int32_t*>(data) == 1);
        break;
    default:
        break;
    }
}

void TrunelPlug::holdMedia(int32_t slot, TrunelMedia* record)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    const std::string name(record->name, strnlen(record->name, sizeof record->name));
    std::string path = pool.getPathFromName(name);
    ZxAudioFile* file = path.empty() ? nullptr : pool.getAudioFile(path);
    // Clearing comes first so that an unresolved name reads as an empty path, no channels and null
    // sample pointers, and so that the path copied below ends in a zero.
    std::memset(record->path, 0, sizeof record->path);
    record->channels = 0;
    record->frames = 0;
    record->sampleRate = 0;
    std::memset(record->samples, 0, sizeof record->samples);
    if (file)
    {
        const size_t length = std::min(path.size(), sizeof record->path - 1);
        std::memcpy(record->path, path.data(), length);
        const uint32_t channels = std::min<uint32_t>(file->getNumChannels(), kTrunelMaxMediaChannels);
        record->channels = int32_t(channels);
        // The record's count is signed, so a larger frame count is capped instead of turning
        // negative.
        record->frames = int32_t(std::min<uint32_t>(file->getNumFrames(), INT32_MAX));
        record->sampleRate = file->getSampleRate();
        for (uint32_t c = 0; c < channels; ++c)
            record->samples[c] = const_cast<float*>(file->getChannelData(c));
    }
    else
        path.clear();

    // A slot holds at most one pool reference. The old one is given back even when the new name
    // was not found, which leaves the slot empty.
    auto held = mediaSlots.find(slot);
    if (held != mediaSlots.end())
    {
        pool.removeRef(held->second);
        mediaSlots.erase(held);
    }
    // The path is also empty when the pool knew the name but returned no file, so no reference is
    // taken for it.
    if (!path.empty())
    {
        pool.addRef(path);
        mediaSlots[slot] = path;
    }
}

void TrunelPlug::setUserRange(int32_t id, const double* range)
{
    Parameter* parameter = getParameter(id);
    if (!parameter)
        return;
    parameter->setUserMin(range[0]);
    parameter->setUserMax(range[1]);
    // The old maximum may have held the new minimum back. Going from 0..1 to 5..10, a setter that
    // limits the minimum to the maximum refuses 5 until the maximum is 10.
    if (parameter->getUserMin() != range[0])
        parameter->setUserMin(range[0]);
    double value = 0.0;
    parameter->getValue(value);
    // Writing the current value back passes it through the setter under the new range.
    setParameterDouble(parameter, value);
    fireParameterUpdate(parameter, true);
}

void TrunelPlug::mediaFileLoaded(const std::string&, const std::string& name)
{
    // Choices are file names, the same key holdMedia looks up, not paths.
    for (int32_t id : mediaParameterIds)
        if (Parameter* parameter = getParameter(id))
        {
            parameter->addChoice(name);
            resetChoices(parameter);
        }
}

void TrunelPlug::mediaFileUnloaded(const std::string&, const std::string& name)
{
    for (int32_t id : mediaParameterIds)
        if (Parameter* parameter = getParameter(id))
        {
            parameter->removeChoice(name);
            resetChoices(parameter);
        }
}

} // namespace zentor
