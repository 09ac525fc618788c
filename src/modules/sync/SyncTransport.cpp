#include "modules/sync/SyncTransport.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/sync/SyncSourceManager.h"
#include "modules/sync/Sync.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zentor
{

namespace
{

const char* const kMethodIn = "in_set";
const char* const kMethodOut = "out_set";
const char* const kMethodPosition = "position_set";

// The last component of an OSC address; empty when there is none.
std::string lastComponent(const std::string& address)
{
    const size_t slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

} // namespace

SyncTransport::SyncTransport()
{
    setTypeName("Sync Transport");
    setName("Sync Transport");
    addToggle(ParameterPlay, "Play").control(kToggleButtonControl).mirror(play);
    getParameter(ParameterPlay)->setSaved(false);
    getParameter(ParameterPlay)->setStrictBool(true);
    getParameter(ParameterPlay)->addChoices({"Start", "Stop"});
    addToggle(ParameterPause, "Pause").control(kToggleButtonControl).mirror(pause);
    getParameter(ParameterPause)->setSaved(false);
    getParameter(ParameterPause)->addChoices({"Pause", "Restart"});
    const int32_t buttons[] = {ParameterHome, ParameterRewind, ParameterFF, ParameterEnd};
    const char* const names[] = {"Home", "Rewind", "FF", "End"};
    for (int i = 0; i < 4; ++i)
        addToggle(buttons[i], names[i]).control(GuiType::Button).parameter().setSaved(false);
    addNumber(ParameterBPM, "BPM")
        .range(0.001, 999.999)
        .step(0.01)
        .decimals(3)
        .defaultValue(120.0)
        .mirror(tempo);
    addChoice(ParameterNumerator, "Time signature numerator", numeratorChoices()).defaultValue(3);
    addChoice(ParameterDenominator, "Time signature denominator", denominatorChoices()).defaultValue(2);
    addToggle(ParameterLoopMode, "Loop Mode").mirror(loopMode).parameter().setStrictBool(true);
    addNumber(ParameterInPPQ, "InPPQ").range(0.0, 999999.999).step(0.01).decimals(3).defaultValue(0.0);
    addNumber(ParameterOutPPQ, "OutPPQ").range(0.0, 999999.999).step(0.01).decimals(3).defaultValue(512.0);
    getParameter(ParameterInPPQ)->setExposed(false);
    getParameter(ParameterOutPPQ)->setExposed(false);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::SyncSource) &
                       ~(TrunelFlags::ProcessingMode | TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

SyncTransport::~SyncTransport()
{
    if (registered)
        if (TrunelContext* context = getContext())
            if (SyncSourceManager* manager = context->getSyncSourceManager())
                manager->removeSource(this);
}

void SyncTransport::initialize()
{
    TrunelContext* context = getContext();
    if (SyncSourceManager* manager = context ? context->getSyncSourceManager() : nullptr)
    {
        manager->addSource(this);
        registered = true;
    }
    setOwner(this);
}

// --- The pending request ---

void SyncTransport::request(int32_t kind, double value)
{
    std::lock_guard<std::mutex> hold(requestLock);
    requestSequence.fetch_add(1, std::memory_order_acq_rel);
    requestKind.store(kind, std::memory_order_relaxed);
    requestValue.store(value, std::memory_order_relaxed);
    requestSequence.fetch_add(1, std::memory_order_release);
}

bool SyncTransport::takeRequest(int32_t& kind, double& value)
{
    const uint32_t before = requestSequence.load(std::memory_order_acquire);
    if (before == takenSequence.load(std::memory_order_relaxed) || (before & 1u) != 0)
        return false;
    kind = requestKind.load(std::memory_order_relaxed);
    value = requestValue.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (requestSequence.load(std::memory_order_relaxed) != before)
        return false;
    takenSequence.store(before, std::memory_order_release);
    return true;
}

bool SyncTransport::requestPending() const
{
    return requestSequence.load(std::memory_order_acquire) != takenSequence.load(std::memory_order_acquire);
}

// --- GUI side ---

void SyncTransport::locate(double fraction)
{
    const double in = getInPPQ();
    const double out = getOutPPQ();
    double target = in + (out - in) * fraction;
    if (fraction == 0.0)
        target = in;
    else if (fraction == 1.0)
        target = out;
    request(RequestLocate, target);
}

double SyncTransport::getPositionFraction() const
{
    if (publishedPlaying.load(std::memory_order_acquire) && requestPending())
        return -1.0;
    const double at = publishedPosition.load(std::memory_order_acquire);
    const double in = getInPPQ();
    const double out = getOutPPQ();
    if (in == out)
        return at > in ? 1.0 : 0.0;
    return std::clamp((at - in) / (out - in), 0.0, 1.0);
}

MusicalPosition SyncTransport::displayPosition() const
{
    MusicalPosition shown;
    shown.setTimeSignature(shownNumerator.load(std::memory_order_acquire),
                           shownDenominator.load(std::memory_order_acquire));
    return shown;
}

std::string SyncTransport::musicText(double quarterNotes) const
{
    MusicalPosition shown = displayPosition();
    shown.setQuarterNotes(quarterNotes, true);
    return shown.text();
}

std::string SyncTransport::getPosition(double& quarterNotes) const
{
    quarterNotes = publishedPosition.load(std::memory_order_acquire);
    return musicText(quarterNotes);
}

std::string SyncTransport::getInPosition(double& quarterNotes) const
{
    quarterNotes = getInPPQ();
    return musicText(quarterNotes);
}

std::string SyncTransport::getOutPosition(double& quarterNotes) const
{
    quarterNotes = getOutPPQ();
    return musicText(quarterNotes);
}

bool SyncTransport::assignPoint(bool in, const std::string& musicTime, const std::string& ppqText,
                                bool isMusicTime)
{
    const char* const name = in ? "SyncTransport::setIn" : "SyncTransport::setOut";
    std::atomic<double>& point = in ? inPoint : outPoint;
    MusicalPosition parsed = displayPosition();
    if (isMusicTime)
    {
        // Bar 0 would give a point before the start.
        if (!parsed.parse(musicTime) || parsed.quarterNotes() < 0.0)
        {
            logErrorLine() << name << " invalid music time:" << musicTime;
            return false;
        }
    }
    else
    {
        double value = 0.0;
        if (!ZStringToDouble(ppqText, &value))
        {
            logErrorLine() << name << " invalid ppq time *" << ppqText << "*";
            return false;
        }
        if (!parsed.setQuarterNotes(value, true))
        {
            logErrorLine() << name << " invalid ppq time:" << doubleToString(value);
            return false;
        }
    }
    point.store(parsed.quarterNotes(), std::memory_order_release);
    const double inValue = getInPPQ();
    const double outValue = getOutPPQ();
    if (in && inValue > outValue)
    {
        outPoint.store(inValue + 1.0, std::memory_order_release);
        return true;
    }
    if (!in && outValue < inValue)
    {
        inPoint.store(std::max(outValue - 1.0, 0.0), std::memory_order_release);
        return true;
    }
    return false;
}

void SyncTransport::publishPoint(bool in, bool otherMoved, bool fromOSC)
{
    Parameter* inParameter = getParameter(ParameterInPPQ);
    Parameter* outParameter = getParameter(ParameterOutPPQ);
    if (in)
        setParameterDouble(inParameter, getInPPQ());
    else
        setParameterFloat(outParameter, float(getOutPPQ()));
    if (otherMoved)
    {
        Parameter* other = in ? outParameter : inParameter;
        setParameterDouble(other, in ? getOutPPQ() : getInPPQ());
        fireParameterUpdate(other, true);
        editorChanged.store(true, std::memory_order_release);
    }
    if (fromOSC)
    {
        fireParameterUpdate(in ? inParameter : outParameter, false);
        editorChanged.store(true, std::memory_order_release);
    }
}

std::string SyncTransport::setIn(const std::string& musicTime, const std::string& ppqText, double& result,
                                 bool isMusicTime)
{
    bool otherMoved = false;
    {
        std::lock_guard<std::mutex> hold(pointsLock);
        otherMoved = assignPoint(true, musicTime, ppqText, isMusicTime);
    }
    publishPoint(true, otherMoved, false);
    result = getInPPQ();
    return musicText(result);
}

std::string SyncTransport::setOut(const std::string& musicTime, const std::string& ppqText, double& result,
                                  bool isMusicTime)
{
    bool otherMoved = false;
    {
        std::lock_guard<std::mutex> hold(pointsLock);
        otherMoved = assignPoint(false, musicTime, ppqText, isMusicTime);
    }
    publishPoint(false, otherMoved, false);
    result = getOutPPQ();
    return musicText(result);
}

void SyncTransport::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    auto pushButton = [this](int32_t button, auto action)
    {
        if (!getParameterSwitch(button))
            return;
        action();
        setParameterBool(getParameter(button), false);
    };
    auto readSignature = [this]
    {
        pendingNumerator.store(numeratorFromChoice(getParameterNumber(ParameterNumerator)));
        pendingDenominator.store(denominatorFromChoice(getParameterNumber(ParameterDenominator)));
    };
    std::string text;
    double result = 0.0;
    switch (id)
    {
    case ParameterHome:
        pushButton(ParameterHome, [this] { locate(0.0); });
        break;
    case ParameterEnd:
        pushButton(ParameterEnd, [this] { locate(1.0); });
        break;
    case ParameterRewind:
        pushButton(ParameterRewind, [this] { request(RequestJump, -1.0); });
        break;
    case ParameterFF:
        pushButton(ParameterFF, [this] { request(RequestJump, 1.0); });
        break;
    case ParameterNumerator:
    case ParameterDenominator:
        readSignature();
        break;
    case ParameterInPPQ:
        if (Parameter* in = getParameter(ParameterInPPQ); in && in->getValue(text))
            setIn(std::string(), text, result, false);
        break;
    case ParameterOutPPQ:
        if (Parameter* out = getParameter(ParameterOutPPQ); out && out->getValue(text))
            setOut(std::string(), text, result, false);
        break;
    case BuiltinParameter::ChannelsCreated:
    {
        readSignature();
        shownNumerator.store(pendingNumerator.load());
        shownDenominator.store(pendingDenominator.load());
        std::lock_guard<std::mutex> hold(pointsLock);
        MusicalPosition point = displayPosition();
        if (point.setQuarterNotes(getParameterNumber(ParameterInPPQ), true))
            inPoint.store(point.quarterNotes());
        if (point.setQuarterNotes(getParameterNumber(ParameterOutPPQ), true))
            outPoint.store(point.quarterNotes());
        break;
    }
    default:
        break;
    }
}

bool SyncTransport::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kPublishPointsCommand)
    {
        // "in" or "out", then "+" when the other point moved with it.
        const bool in = argument.rfind("in", 0) == 0;
        publishPoint(in, argument.find('+') != std::string::npos, true);
        return true;
    }
    return Trunel::handleCommand(command, argument);
}

// --- OSC ---

void SyncTransport::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kMethodIn);
    methods.push_back(kMethodOut);
    methods.push_back(kMethodPosition);
}

bool SyncTransport::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (method == kMethodIn)
        help = "Set the in point:\n ppq in float or musical time as string [float|string]";
    else if (method == kMethodOut)
        help = "Set the out point:\n ppq in float or musical time as string [float|string]";
    else if (method == kMethodPosition)
        help = "Set the current position:\n in float or musical time as string [float|string]";
    else
        return Trunel::getOSCMethodDescription(method, help);
    return true;
}

void SyncTransport::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = lastComponent(address);
    const bool in = method == kMethodIn;
    if (method.empty() || (!in && method != kMethodOut && method != kMethodPosition))
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty())
        return;
    const OSCArgument& argument = arguments.front();
    if (method == kMethodPosition)
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        if (argument.kind == OSCArgument::Float)
            value = argument.floatValue;
        else if (argument.kind == OSCArgument::String)
        {
            MusicalPosition parsed = displayPosition();
            if (parsed.parse(argument.text))
                value = parsed.quarterNotes();
        }
        request(RequestPositionSet, value);
        return;
    }
    bool otherMoved = false;
    {
        std::lock_guard<std::mutex> hold(pointsLock);
        if (argument.kind == OSCArgument::Float)
            otherMoved = assignPoint(in, std::string(), doubleToString(argument.floatValue), false);
        else if (argument.kind == OSCArgument::String)
            otherMoved = assignPoint(in, argument.text, std::string(), true);
        else
            return;
    }
    postCommand(kPublishPointsCommand, std::string(in ? "in" : "out") + (otherMoved ? "+" : ""));
}

// --- Processing thread ---

void SyncTransport::setCurrent(double quarterNotes)
{
    current.setQuarterNotes(quarterNotes, true);
}

bool SyncTransport::applyTimeSignature()
{
    const int32_t numerator = pendingNumerator.load(std::memory_order_acquire);
    const int32_t denominator = pendingDenominator.load(std::memory_order_acquire);
    if (numerator == appliedNumerator && denominator == appliedDenominator)
        return false;
    appliedNumerator = numerator;
    appliedDenominator = denominator;
    current.setTimeSignature(numerator, denominator);
    shownNumerator.store(numerator, std::memory_order_release);
    shownDenominator.store(denominator, std::memory_order_release);
    editorChanged.store(true, std::memory_order_release);
    return true;
}

void SyncTransport::applyRequest(int32_t kind, double value, bool isPlaying)
{
    const double bar = 4.0 * appliedNumerator / appliedDenominator;
    switch (kind)
    {
    case RequestLocate:
        locateTarget = value;
        if (!isPlaying)
        {
            setCurrent(value);
            moved = true;
        }
        break;
    case RequestJump:
    {
        const double step = value < 0.0 ? -bar : bar;
        if (step < 0.0 && current.quarterNotes() - bar < 0.0)
            break;
        if (isPlaying)
            pendingJump = step;
        else
        {
            setCurrent(current.quarterNotes() + step);
            moved = true;
        }
        break;
    }
    case RequestPositionSet:
        if (std::isfinite(value))
            setCurrent(value);
        moved = true;
        break;
    default:
        break;
    }
}

void SyncTransport::connectListeners()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    const double bpm = tempo.load(std::memory_order_acquire);
    const double blockQuarterNotes = bpm / 60.0 * dsp->blockSeconds;
    const bool looping = loopMode.load(std::memory_order_acquire);
    const double in = getInPPQ();
    const double out = getOutPPQ();

    if (applySignature)
    {
        applyTimeSignature();
        applySignature = false;
    }
    playing = play.load(std::memory_order_acquire) && !pause.load(std::memory_order_acquire);
    int32_t kind = RequestNone;
    double value = 0.0;
    if (takeRequest(kind, value))
        applyRequest(kind, value, playing);

    if (playing)
    {
        bool relocated = true;
        if (locateTarget != -1.0)
        {
            setCurrent(locateTarget);
            locateTarget = -1.0;
        }
        else if (pendingJump != 0.0)
        {
            setCurrent(current.quarterNotes() + pendingJump);
            pendingJump = 0.0;
        }
        else
        {
            relocated = false;
            if (moved)
                current.setQuarterNotes(current.quarterNotes() + blockQuarterNotes, true);
            else
            {
                current.setBarStart(nextBarStart);
                current.setQuarterNotes(current.quarterNotes() + blockQuarterNotes, false);
            }
            samplePosition += dsp->blockSize;
            if (looping)
            {
                if (current.quarterNotes() < in)
                {
                    setCurrent(in);
                    nextBarStart = current.barStart();
                }
                else if (current.quarterNotes() > out)
                {
                    setCurrent(in + (current.quarterNotes() - out));
                    nextBarStart = current.barStart();
                }
            }
        }
        if (relocated)
        {
            moved = true;
            samplePosition = 60.0 / bpm * dsp->sampleRate * current.quarterNotes();
        }
    }
    else
        applyTimeSignature();

    const double bar = 4.0 * appliedNumerator / appliedDenominator;
    const double at = current.quarterNotes();
    const double barStart = current.barStart();
    if (at + blockQuarterNotes >= barStart + bar)
    {
        applySignature = true;
        nextBarStart = barStart + bar;
    }
    if (at > barStart + bar)
        postLogLine('E', {"SyncTransport: _curr->getPPQ() > _curr->getPPQLastBar()+normSig - investigate!!"});

    position.ppqPos = at;
    position.barStartPos = barStart;
    position.playing = playing ? 1 : 0;
    position.samplePos = samplePosition;
    if (barStart > at)
        postLogLine('E', {"SyncTransport: barStartPos > ppqPos - investigate!!"});
    if (looping)
    {
        position.cycleStartPos = in;
        position.cycleEndPos = out;
        position.looping = 1;
        if (in != previousIn || out != previousOut)
            moved = true;
        previousIn = in;
        previousOut = out;
    }
    else
    {
        position.cycleStartPos = 0.0;
        position.cycleEndPos = 0.0;
        position.looping = 0;
    }
    position.tempo = bpm;
    position.samplesToNextClock = 0;
    position.timeSigNumerator = appliedNumerator;
    position.timeSigDenominator = appliedDenominator;
    position.changed = (playing != previousPlaying || moved || looping != previousLoopMode) ? 1 : 0;
    const double seconds = SyncSourceManager::passSeconds();
    position.nanoSeconds = seconds * 1e9;
    position.update(int(dsp->blockSize), dsp->sampleRate, getName());

    previousPlaying = playing;
    previousLoopMode = looping;
    if (moved)
        nextBarStart = current.barStart();
    moved = false;
    publishedPosition.store(at, std::memory_order_release);
    publishedPlaying.store(playing, std::memory_order_release);
    SyncSource::connectListeners();
}

} // namespace zentor

namespace zentor
{

ContainedGUI* SyncTransport::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("SyncTransportGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

} // namespace zentor
