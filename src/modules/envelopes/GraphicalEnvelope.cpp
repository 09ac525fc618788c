/*
 * Turns a sorted map of points into ramps or position lookups, and moves that map between the
 * editor, the custom data and the presets. Processing either walks the map segment by segment from
 * a stored position, or looks up the position of each head frame by frame. Level, position and
 * running flag carry a triggered envelope from one block to the next. Saving writes the points to
 * the custom data before the base class handles a preset; recalling lets the base class go first,
 * then parses that data and flags the editor for a refresh.
 */
#include "modules/envelopes/GraphicalEnvelope.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "foundation/TriggerSample.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace zentor
{

// Only the value 1 selects the four-head form; 2, for instance, gives the triggered one. The body
// needs this-> because the argument hides the member of the same name.
Envelope::Envelope(int multiHead) : multiHead(multiHead == 1)
{
    setTypeName("Graphical Envelope");
    setName("Graphical Envelope");
    if (this->multiHead)
    {
        addAudioInputs(kHeads);
        addAudioOutputs(kHeads);
        return;
    }
    addAudioInputs(1);
    addAudioOutputs(2);
    addNumber(ParameterSpeed, "Speed")
        .range(0.01, 4.0)
        .step(0.01)
        .decimals(3)
        .unit("x")
        .defaultValue(1.0)
        .mirror(speed);
    addToggle(ParameterForceToZero, "Force back to zero on retrigger").mirror(forceToZero);
}

Envelope::~Envelope()
{
    // Leaves the idle calls before anything is torn down, then clears the points under the lock,
    // so that a thread still holding it finishes first.
    idle.leave();
    lock.lock();
    points.clear();
    lock.unlock();
}

void Envelope::initialize()
{
    idle.join(*this);
}

void Envelope::nameChannels()
{
    if (!multiHead)
    {
        nameInput(0, "Trigger Input");
        nameOutput(0, "Envelope Output");
        nameOutput(1, "Activity gate");
        return;
    }
    for (int k = 0; k < kHeads; ++k)
    {
        const std::string number = std::to_string(k + 1);
        setChannelName(ChannelDirectionInput, k, translate("Envelope position #") + number);
        setChannelName(ChannelDirectionOutput, k, translate("Envelope Output #") + number);
    }
}

void Envelope::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Once the channels exist, the points are rebuilt from the custom data.
    if (id == BuiltinParameter::ChannelsCreated)
        postLoad();
}

void Envelope::start()
{
    // Waits for a new trigger, and the first ramp after a start begins at level 0.
    running.store(false, std::memory_order_relaxed);
    position.store(0.0, std::memory_order_relaxed);
    value = 0.0;
}

// --- Processing ---

void Envelope::process()
{
    if (multiHead)
        processHeads();
    else
        processTriggered(getSpeed());
}

void Envelope::processTriggered(double rate)
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const double sampleRate = dsp.sampleRate;
    const float* trigger = getSampleIn(0);
    float* out = getSampleOut(0);
    float* activity = getSampleOut(1);
    bool run = running.load(std::memory_order_relaxed);
    double at = position.load(std::memory_order_relaxed);
    double v = value;

    // The last trigger of the block sets the origin for the whole block.
    const bool force = forceToZero.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i)
        if (isTriggerExactlyOne(trigger[i]))
        {
            run = true;
            // A trigger at frame i puts the origin i frames after the block's start. With 64
            // frames at 48000 Hz, rate 1 and i = 32, at becomes -0.000667: a first point at 0 lies
            // 32 frames ahead, and the block ramps to it from the held level.
            at = -(i * dsp.blockInverse * (dsp.blockSeconds * rate));
            if (force)
                v = 0.0;
        }

    uint32_t written = 0;
    while (run && written < frames)
    {
        const uint32_t left = frames - written;
        bool found = false;
        double nextX = 0.0, nextY = 0.0;
        // The lock is held for one lookup only, not while samples are written, so an edit can come
        // in between two segments of a block.
        if (lock.tryLock())
        {
            // The search is for a point strictly after the position. Once at has been set to a
            // point's x, that point is not found again, so the loop moves on.
            const auto next = points.upper_bound(at);
            if (next != points.end())
            {
                found = true;
                nextX = next->first;
                nextY = next->second;
            }
            lock.unlock();
        }
        // Past the last point the envelope ends: its level stays on the output while the activity
        // drops to 0.
        if (!found)
        {
            run = false;
            break;
        }
        // Frames to the next point: 0.5 curve units at rate 2 and 48000 Hz are 12000 frames. A
        // rate of 0 gives an infinite gap, hence a step of 0 and a held level.
        const double gap = (nextX - at) / rate * sampleRate;
        uint32_t count;
        double step;
        // A point less than one frame away takes one frame at its own level. This also keeps the
        // division by gap below away from tiny values, and count above 0.
        if (!(gap >= 1.0))
        {
            count = 1;
            step = 0.0;
            at = nextX;
            v = nextY;
        }
        else if (gap >= left)
        {
            // The point lies beyond this block, so the position advances by the block's remaining
            // time and the next block continues the ramp from the stored level.
            count = left;
            step = (nextY - v) / gap;
            at += left / sampleRate * rate;
        }
        else
        {
            // The fraction is dropped: a gap of 10.5 frames writes 10, and the next segment ramps
            // from the level actually reached.
            count = uint32_t(gap);
            step = (nextY - v) / gap;
            at = nextX;
        }
        for (uint32_t k = 0; k < count; ++k, ++written)
        {
            out[written] = float(v);
            activity[written] = 1.0f;
            v += step;
        }
    }
    for (; written < frames; ++written)
    {
        out[written] = float(v);
        activity[written] = 0.0f;
    }
    value = v;
    position.store(at, std::memory_order_relaxed);
    running.store(run, std::memory_order_relaxed);
}

void Envelope::processHeads()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    if (!lock.tryLock())
    {
        // With the lock busy, the running flag and head positions keep the values of the last
        // block that was read.
        for (int k = 0; k < kHeads; ++k)
            std::memset(getSampleOut(k), 0, frames * sizeof(float));
        return;
    }
    bool run = false;
    double heads[kHeads] = {};
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Reset at every frame, so the flag and positions published after the loop describe the
        // block's last frame.
        run = false;
        for (double& head : heads)
            head = 0.0;
        for (int k = 0; k < kHeads; ++k)
        {
            // Frames become seconds: an input of 12000 at 48000 Hz reads the curve at 0.25.
            // Between points (0, 0) and (0.5, 1) that gives 0.5.
            const double x = getSampleIn(k)[i] * dsp.samplePeriod;
            double y = 0.0;
            bool onCurve = false;
            // An exact hit is handled first, so the first and last points belong to the curve.
            // Positions outside them, a NaN or an empty curve give 0.
            const auto after = points.lower_bound(x);
            if (after != points.end() && after->first == x)
            {
                y = after->second;
                onCurve = true;
            }
            else if (after != points.end() && after != points.begin())
            {
                const auto before = std::prev(after);
                y = before->second +
                    (after->second - before->second) * (x - before->first) / (after->first - before->first);
                onCurve = true;
            }
            if (onCurve)
            {
                run = true;
                heads[k] = x;
            }
            getSampleOut(k)[i] = float(y);
        }
    }
    lock.unlock();
    running.store(run, std::memory_order_relaxed);
    for (int k = 0; k < kHeads; ++k)
        headPositions[k].store(heads[k], std::memory_order_relaxed);
}

void EnvelopeSynced::process()
{
    // The source is checked before its position is asked for. A playing value that is 0 or
    // negative as a signed byte counts as stopped.
    const TimePosition* transport = getSource() ? SyncListener::getPosition() : nullptr;
    if (transport && int8_t(transport->playing) > 0)
    {
        // Tempo over 60 is beats per second: 120 at speed 1 plays two curve units a second.
        processTriggered(transport->tempo / 60.0 * getSpeed());
        return;
    }
    // Position, level and running flag are left alone, so a running envelope resumes where it was;
    // triggers arriving in this block are not looked at.
    const uint32_t frames = getDSPInfo()->blockSize;
    std::memset(getSampleOut(0), 0, frames * sizeof(float));
    std::memset(getSampleOut(1), 0, frames * sizeof(float));
}

EnvelopeSynced::EnvelopeSynced()
{
    setTypeName("Synced Graphical Envelope");
    setName("Synced Graphical Envelope");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
}

// --- Points ---

void Envelope::lockPolling()
{
    while (!lock.tryLock())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

CurveDB::Points Envelope::getPoints()
{
    lock.lock();
    // The caller gets a copy and can walk it without the lock.
    Points copy = points;
    lock.unlock();
    return copy;
}

double Envelope::getPosition()
{
    return isRunning() ? position.load(std::memory_order_relaxed) : 0.0;
}

void Envelope::getPositions(std::vector<double>& positions)
{
    if (!multiHead)
        return;
    // Positions are appended; what the vector already holds is kept.
    const bool run = isRunning();
    for (const std::atomic<double>& head : headPositions)
        positions.push_back(run ? head.load(std::memory_order_relaxed) : 0.0);
}

bool Envelope::hasMultiplePositions()
{
    return multiHead && getChannelCount(ChannelDirectionInput, ChannelKindAudio) > 1;
}

void Envelope::addPoint(double x, double y)
{
    // A NaN compares false with every key and would break the map's order.
    if (std::isnan(x))
    {
        logErrorLine() << "Envelope::addPoint(" << x << "," << y << ") OUT OF BOUNDS!";
        return;
    }
    lock.lock();
    const bool added = points.emplace(x, y).second;
    lock.unlock();
    // Logged once the lock is free, so processing is not held up.
    if (!added)
        logErrorLine() << "Envelope::addPoint(" << x << "," << y << ") point already exist!";
    else if (y > 1.0 || !(y >= 0.0))
        logErrorLine() << "Envelope::addPoint(" << x << "," << y << ") OUT OF BOUNDS!";
}

void Envelope::deletePoint(double x)
{
    lock.lock();
    // The x must equal the stored key exactly; a nearby value removes nothing.
    const bool removed = points.erase(x) > 0;
    lock.unlock();
    if (!removed)
        logErrorLine() << "Envelope::deletePoint(" << x << ") point DOESNT exist!";
}

void Envelope::preSave()
{
    std::string text;
    lockPolling();
    // Writes x;y; pairs in ascending x, the form postLoad splits again.
    for (const auto& [x, y] : points)
    {
        text += doubleToString(x, true);
        text += ';';
        text += doubleToString(y, true);
        text += ';';
    }
    lock.unlock();
    setCustomData(kCurveKey, text);
}

void Envelope::postLoad()
{
    Trunel::postLoad();
    // Parsed before taking the lock; the old points are freed after it.
    Points loaded;
    if (hasCustomData(kCurveKey))
    {
        std::vector<std::string> pieces;
        splitString(getCustomData(kCurveKey), ";", pieces);
        // Goes by pairs, so a last piece without a partner is ignored. A pair that does not parse
        // is skipped alone, and of two equal x the later one wins.
        for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        {
            double x = 0.0, y = 0.0;
            if (ZStringToDouble(pieces[i], &x) && ZStringToDouble(pieces[i + 1], &y) && !std::isnan(x))
                loaded[x] = y;
        }
    }
    lockPolling();
    // Without the custom data loaded is empty, and the swap clears the curve.
    points.swap(loaded);
    lock.unlock();
}

// --- Presets ---

void Envelope::storePreset()
{
    // Brings the custom data up to date first, so that the base class does not work with the
    // points of an earlier save.
    preSave();
    Trunel::storePreset();
}

void Envelope::copyPreset(int32_t from, int32_t to)
{
    preSave();
    Trunel::copyPreset(from, to);
}

int32_t Envelope::addPreset(bool readOnly, bool withColour)
{
    preSave();
    const int32_t count = Trunel::addPreset(readOnly, withColour);
    const std::string text = getCustomData(kCurveKey);
    // The first preset gets the points explicitly; the current one gets them too, if its index is
    // valid and it is not read-only.
    if (count == 1)
        setPresetCustomData(0, kCurveKey, text);
    const int32_t current = getCurrentPreset();
    PresetList& list = getPresets();
    if (current >= 0 && size_t(current) < list.size() && !list[size_t(current)]->readOnly)
        setPresetCustomData(current, kCurveKey, text);
    return count;
}

void Envelope::setPreset(int32_t index)
{
    // The base class has to recall first, because postLoad parses the custom data it leaves. The
    // refresh is requested last, when the new points are in place.
    Trunel::setPreset(index);
    postLoad();
    pointsChanged.store(true, std::memory_order_relaxed);
}

// --- Editor ---

ContainedGUI* Envelope::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    panel = factory ? factory->createModulePanel("EnvelopeGUI", *this, window) : nullptr;
    return panel;
}

void Envelope::closeGUI()
{
    panel = nullptr;
    Trunel::closeGUI();
}

void Envelope::onIdle()
{
    // The exchange comes before the panel test, so a request is used up even with no editor open.
    // Several recalls between two idle calls cause one refresh.
    if (pointsChanged.exchange(false, std::memory_order_relaxed) && panel)
        handleCommand(kRefreshCurveCommand, "");
}

} // namespace zentor
