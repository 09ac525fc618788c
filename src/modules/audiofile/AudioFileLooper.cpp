/*
 * Reads one file position forward or backward per output frame and wraps it at the file's ends.
 * parameterUpdate leaves speed, amplitude and interpolation in atomics and names the file to the
 * choice; process claims the choice, lets setUp adopt a pending file, picks the step from either
 * the speed or the transport, and releases the claim on its way out. The position is also kept as
 * a fraction of the file, which is how setUp carries it over to a file of another length.
 */
#include "modules/audiofile/AudioFileLooper.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/TimePosition.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/SampleInterpolation.h"
#include "modules/common/GainParameter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zentor
{

static_assert(AudioFileLooper::ParameterAudioFile == PoolFileModule::kFileParameter &&
              AudioFileLooper::ParameterMediaPoolShortcut == PoolFileModule::kShortcutParameter);

AudioFileLooper::AudioFileLooper()
{
    setTypeName("Tassik Looper");
    addAudioOutputs(2);
    declareFileParameters();
    addNumber(ParameterSpeed, "Speed").range(-2.0, 2.0).step(0.01).decimals(3).unit("x").defaultValue(1.0);
    gainParameter(addNumber(ParameterAmplitude, "Amplitude"), 0.1).defaultValue(1.0);
    addChoice(ParameterInterpolation, "Interpolation", sampleInterpolationChoices())
        .decimals(0)
        .defaultValue(InterpolationSpline6);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
}

AudioFileLooper::~AudioFileLooper()
{
    idle.leave();
}

void AudioFileLooper::initialize()
{
    idle.join(*this);
}

double AudioFileLooper::readNumber(int32_t id, double fallback) const
{
    double value = fallback;
    if (Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    return std::isfinite(value) ? value : fallback;
}

void AudioFileLooper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || (id == ParameterSpeed && !getSource()))
        speed.store(readNumber(ParameterSpeed, 1.0), std::memory_order_relaxed);
    if (all || id == ParameterAudioFile)
    {
        std::string name;
        if (Parameter* file = getParameter(ParameterAudioFile))
            file->getValue(name);
        choice.choose(name);
    }
    if (all || id == ParameterAmplitude)
        amplitude.store(readNumber(ParameterAmplitude, 1.0), std::memory_order_relaxed);
    if (all || id == ParameterInterpolation)
    {
        // Limited while still a double, so the conversion to an integer cannot overflow.
        const double kind = readNumber(ParameterInterpolation, InterpolationSpline6);
        interpolation.store(int32_t(std::clamp(kind, 0.0, double(kSampleInterpolationCount - 1))),
                            std::memory_order_relaxed);
    }
}

void AudioFileLooper::postDSPInfoChanged()
{
    // Processing is stopped.
    if (const ZxAudioFile* file = choice.current())
        rateRatio = double(file->getSampleRate()) * (1.0 / getDSPInfo()->sampleRate);
}

void AudioFileLooper::setUp(const ZxAudioFile* file)
{
    data[0] = data[1] = nullptr;
    if (!file || file->getNumFrames() == 0 || file->getNumChannels() == 0)
        return;
    loopEnd = double(file->getNumFrames()) - 1.0;
    // A one-frame file has no length to normalise by.
    loopEndInverse = loopEnd > 0.0 ? 1.0 / loopEnd : 0.0;
    // A file left halfway through continues halfway through the next: 0.5 in a file of 1001 frames
    // is position 500.
    position = normalised * loopEnd;
    mono = file->getNumChannels() == 1;
    data[0] = file->getChannelData(0);
    data[1] = mono ? data[0] : file->getChannelData(1);
    rateRatio = double(file->getSampleRate()) * (1.0 / getDSPInfo()->sampleRate);
}

void AudioFileLooper::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* left = getSampleOut(0);
    float* right = getSampleOut(1);
    const double target = amplitude.load(std::memory_order_relaxed);
    // The step that reaches the target after one block: from 0 to 1 over 500 frames is 0.002.
    // Silent blocks return before the loop, so the gain waits where it stood and ramps once sound
    // resumes.
    const double gainStep = (target - gain) * (1.0 / double(frames));
    if (!choice.claimForBlock())
    {
        // The idle side is handing a file over: this block is silent.
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    if (choice.takePending())
        setUp(choice.current());
    bool playing = true;
    int64_t barRestart = -1;
    double increment = rateRatio * speed.load(std::memory_order_relaxed);
    const TimePosition* transport = getSource() ? getPosition() : nullptr;
    if (transport && data[0])
    {
        playing = transport->playing != 0;
        if (transport->samplesToNextBar >= 0 && uint32_t(transport->samplesToNextBar) <= frames)
            barRestart = transport->samplesToNextBar;
        // Four quarter notes last 240 / tempo seconds. At 120 BPM and 48000 Hz that is 96000
        // samples, so a loopEnd of 48000 steps by 0.5. The file's own rate plays no part here.
        increment = loopEnd / ((240.0 / transport->tempo) * getDSPInfo()->sampleRate);
        if (!std::isfinite(increment))
            playing = false;
    }
    if (!data[0] || !playing)
    {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        // Resets both forms of the position, so a restarted transport, or a file chosen after
        // none, begins at the start of the file.
        position = normalised = 0.0;
        choice.releaseClaim();
        return;
    }
    const int32_t kind = interpolation.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // A bar start wins over the wraps. The wraps run before the read, because the step at the
        // end of the loop may have left the file. Forwards, the negated comparison also sends a
        // position that is no number back to 0; the overshoot past the end is dropped.
        if (int64_t(i) == barRestart)
            position = normalised = 0.0;
        else if (increment > 0.0 && !(position <= loopEnd))
            position = normalised = 0.0;
        else if (increment <= 0.0 && position < 0.0)
        {
            position = loopEnd;
            normalised = 1.0;
        }
        else if (increment <= 0.0 && position > loopEnd)
        {
            // Turned backwards past the end: the reads stay inside the file.
            position = loopEnd;
            normalised = 1.0;
        }
        const double a = interpolateSample(data[0], position, kind);
        const double b = mono ? a : double(interpolateSample(data[1], position, kind));
        left[i] = float(a * gain);
        right[i] = float(b * gain);
        position += increment;
        // Kept current for each frame, since setUp may need it at the start of any later block.
        normalised = position * loopEndInverse;
        gain += gainStep;
    }
    choice.releaseClaim();
}

} // namespace zentor
