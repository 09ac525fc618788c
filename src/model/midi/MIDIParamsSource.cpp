/*
 * Feeds control change messages into the source's own parameters and lets a window learn which
 * parameter a message drives. pollLearn, called on the GUI thread, raises the learning flag;
 * handleCCEvents on the processing thread then offers fitting messages to catchLearn, and a later
 * pollLearn collects the id and lowers the flag. Outside a learn, handleCCEvents finds a message's
 * row from channel and controller and decodes its value by the encoding held in that row. Both
 * threads meet only in atomics: the learn state, the channel switch and the row words, which
 * changeRow alone rewrites. createCCParameters has to run before any message can move a parameter.
 */
#include "model/midi/MIDIParamsSource.h"

#include "foundation/MIDIEvent.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/module/ModuleDeclaration.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zentor
{

// clang-format off
const char* const MIDICCSource::ccNames[128] = {
    "Bank Select", "Modulation wheel", "Breath control", "Undefined", "Foot controller", "Portamento time",
    "Data Entry", "Channel Volume", "Balance", "Undefined", "Pan", "Expression Controller", "Effect control 1",
    "Effect control 2", "Undefined", "Undefined", "General Purpose Controller #1",
    "General Purpose Controller #2", "General Purpose Controller #3", "General Purpose Controller #4",
    "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined",
    "Undefined", "Undefined", "Undefined", "Undefined",
    "Bank Select", "Modulation wheel", "Breath control", "Undefined", "Foot controller", "Portamento time",
    "Data Entry", "Channel Volume", "Balance", "Undefined", "Pan", "Expression Controller", "Effect control 1",
    "Effect control 2", "Undefined", "Undefined", "General Purpose Controller #1",
    "General Purpose Controller #2", "General Purpose Controller #3", "General Purpose Controller #4",
    "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined",
    "Undefined", "Undefined", "Undefined", "Undefined",
    "Damper pedal on/off (Sustain)", "Portamento on/off", "Sustenuto on/off", "Soft pedal on/off",
    "Legato Footswitch", "Hold", "Sound Controller 1 (Sound Variation)", "Sound Controller 2 (Timbre)",
    "Sound Controller 3 (Release Time)", "Sound Controller 4 (Attack Time)", "Sound Controller 5 (Brightness)",
    "Sound Controller 6", "Sound Controller 7", "Sound Controller 8", "Sound Controller 9",
    "Sound Controller 10", "General Purpose Controller #5", "General Purpose Controller #6",
    "General Purpose Controller #7", "General Purpose Controller #8", "Portamento Control",
    "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined",
    "Effects 1 Depth", "Effects 2 Depth", "Effects 3 Depth", "Effects 4 Depth", "Effects 5 Depth",
    "Data entry", "Data entry", "Non-Registered Parameter Number", "Non-Registered Parameter Number",
    "Registered Parameter", "Registered Parameter",
    "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined",
    "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Undefined",
    "Undefined", "Undefined",
    "All Sound Off", "Reset All Controllers", "Local control on/off", "All notes off",
    "Omni mode off (+ all notes off)", "Omni mode on (+ all notes off)", "Poly mode on/off (+ all notes off)",
    "Poly mode on (incl mono=off +all notes off)"};
// clang-format on

const char* const MIDICCSource::ccTypeNames[5] = {"Absolute (7 bit)", "Relative (2nd complement)",
                                                  "Relative (binary offset)", "Relative (MSB)",
                                                  "Absolute (14 bit)"};

// --- MIDIParamsSource ---

MIDIParamsSource::~MIDIParamsSource()
{
    // The list is copied and emptied before anyone is told, so a listener that calls
    // removeLifeListener from sourceDestroyed finds nothing to erase and cannot disturb this loop.
    const std::vector<MIDIParamsSourceLifeListener*> told = lifeListeners;
    lifeListeners.clear();
    for (MIDIParamsSourceLifeListener* listener : told)
        listener->sourceDestroyed();
}

void MIDIParamsSource::addLifeListener(MIDIParamsSourceLifeListener* listener)
{
    if (listener)
        lifeListeners.push_back(listener);
}

void MIDIParamsSource::removeLifeListener(MIDIParamsSourceLifeListener* listener)
{
    auto it = std::find(lifeListeners.begin(), lifeListeners.end(), listener);
    if (listener && it != lifeListeners.end())
        lifeListeners.erase(it);
}

bool MIDIParamsSource::pollLearn(Parameter** learned)
{
    if (!learning.load(std::memory_order_acquire))
    {
        learning.store(true, std::memory_order_release);
        return false;
    }
    // An id of -1 means armed but nothing caught yet, so the window keeps polling.
    const int32_t id = learnedId.load(std::memory_order_acquire);
    if (id == -1)
        return false;
    if (learned)
        *learned = getParameter(id);
    // Disarming comes before the id is freed. In the other order a message arriving between the
    // two stores would find the learn armed and the id free, and its catch would be left over for
    // the next learn.
    learning.store(false, std::memory_order_release);
    learnedId.store(-1, std::memory_order_release);
    return true;
}

void MIDIParamsSource::stopLearn()
{
    learning.store(false, std::memory_order_release);
    learnedId.store(-1, std::memory_order_release);
}

bool MIDIParamsSource::catchLearn(int32_t id)
{
    int32_t none = -1;
    // The exchange succeeds only while the id is still -1. If 300 was caught, a later 301 gets
    // false and 300 stays until pollLearn or stopLearn frees it.
    return learnedId.compare_exchange_strong(none, id, std::memory_order_acq_rel);
}

// --- MIDICCSource ---

MIDICCSource::~MIDICCSource()
{
    // ccNumbers is destroyed right after this body, before the base classes, so no parameter may
    // still keep its number there. Rows are null when createCCParameters never ran.
    for (ControllerRow& row : rows)
        if (row.parameter)
            row.parameter->keepNumberAt(nullptr);
}

void MIDICCSource::createCCParameters(int32_t firstId)
{
    ccParametersCreated = true;
    firstCCId = firstId;
    const std::string channelWord = translate("Channel ");
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        for (int32_t controller = 0; controller < 128; ++controller)
        {
            char name[160];
            // Channel 0 and controller 7 give a name starting "CC_007 Channel Volume" and ending
            // in "01", since channels are shown from 1. A long translation is cut to fit the
            // buffer.
            std::snprintf(name, sizeof(name), "CC_%03d %s %s %02d", int(controller), ccNames[controller],
                          channelWord.c_str(), int(channel + 1));
            // The same formula as in handleCCEvents, so both must change together: channel 2,
            // controller 7 is row 2 x 128 + 7 = 263.
            const int32_t row = channel * 128 + controller;
            Parameter& parameter = addNumber(firstId + row, name).decimals(0).parameter();
            parameter.setSaved(false);
            parameter.keepNumberAt(&ccNumbers[size_t(row)]);
            rows[size_t(row)].parameter = &parameter;
            setRowType(row, CCTypeAbsolute7);
        }
    }
    // The switch takes the id after the last controller: with a first id of 100 the controllers
    // use 100 to 2147 and the switch 2148.
    assumeChannel1Id = firstCCId + kControllers;
    addToggle(assumeChannel1Id, translate("Assume Channel 1"));
}

int32_t MIDICCSource::getCCType(int32_t row) const
{
    return row >= 0 && row < kControllers ? rows[size_t(row)].type() : -1;
}

void MIDICCSource::setCCType(int32_t row, int32_t type)
{
    if (row >= 0 && row < kControllers)
        setRowType(row, type);
}

// Replaces a row's state word with change(state) and keeps specialRows in step. The change may run
// several times when another thread writes the same row, so it must depend on its argument alone
// and have no side effects.
template <typename Change> void MIDICCSource::changeRow(int32_t row, Change change)
{
    auto special = [](uint64_t state)
    { return uint32_t(state) != uint32_t(CCTypeAbsolute7) || (state & ControllerRow::kLinked) != 0; };
    std::atomic<uint64_t>& state = rows[size_t(row)].state;
    uint64_t before = state.load(std::memory_order_relaxed);
    uint64_t after = change(before);
    // A failed exchange reloads the current word into before, so the change is reapplied to what
    // the other thread wrote and neither the encoding nor the link bit is lost.
    while (!state.compare_exchange_weak(before, after, std::memory_order_relaxed))
        after = change(before);
    // Counted only when the row crosses the border, using the two words really exchanged. Linking
    // a plain row adds 1, then giving it encoding 3 adds nothing, unlinking it changes nothing,
    // and going back to encoding 0 subtracts 1.
    if (special(before) != special(after))
        specialRows.fetch_add(special(after) ? 1 : -1, std::memory_order_relaxed);
}

void MIDICCSource::setRowType(int32_t row, int32_t type)
{
    // The cast to 32 bits keeps a negative type from spreading its sign into the link bit above.
    changeRow(row, [type](uint64_t state) { return (state & ControllerRow::kLinked) | uint32_t(type); });
}

void MIDICCSource::setRowLinked(int32_t row, bool linked)
{
    changeRow(row, [linked](uint64_t state)
              { return linked ? state | ControllerRow::kLinked : state & ~ControllerRow::kLinked; });
}

void MIDICCSource::addParameterLink(int32_t producerId, Parameter* listener)
{
    // The base class changes the link first, because noteLinksOf reads the resulting list.
    MIDIParamsSource::addParameterLink(producerId, listener);
    noteLinksOf(producerId);
}

void MIDICCSource::removeParameterLink(int32_t producerId, Parameter* listener)
{
    MIDIParamsSource::removeParameterLink(producerId, listener);
    noteLinksOf(producerId);
}

void MIDICCSource::noteLinksOf(int32_t producerId)
{
    // Other parameters can be linked too; the channel switch, for one, gives row 2048 and is left
    // out here.
    const int32_t row = producerId - firstCCId;
    if (row < 0 || row >= kControllers)
        return;
    ParameterLinkList links;
    getParameterLinksOf(producerId, links);
    // Taken from the remaining links, not from the call that was made, so removing one of two
    // links leaves the bit set.
    setRowLinked(row, !links.empty());
}

void MIDICCSource::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Until the parameters exist, assumeChannel1Id holds only its default and might match an
    // unrelated id. An id of -1 rereads the switch as well.
    if (!ccParametersCreated || (id != -1 && id != assumeChannel1Id))
        return;
    bool on = false;
    if (Parameter* toggle = getParameter(assumeChannel1Id))
        toggle->getValue(on);
    // The processing thread reads this copy and never has to ask the parameter itself.
    assumeChannel1.store(on, std::memory_order_relaxed);
}

void MIDICCSource::setAbsolute7(Parameter* parameter, uint8_t value)
{
    if (parameter)
    {
        // Maps 0 to 0.0, 64 to about 0.504 and 127 to 1.0.
        setParameterFloat(parameter, float(value) * (1.0f / 127.0f));
        fireParameterUpdate(parameter, true);
    }
}

const MIDIEventBuffer& MIDICCSource::handleCCEvents(const MIDIEventBuffer& events)
{
    // Read once, so a switch changed meanwhile cannot split one block between two channel
    // mappings.
    const bool channel1 = assumeChannel1.load(std::memory_order_relaxed);
    for (size_t i = 0; i < events.size(); ++i)
    {
        const MIDIEvent& event = events[i];
        if (statusKind(event) != MIDIStatus::ControlChange)
            continue;
        const int32_t cc = event.data1 & 0x7F;
        const uint8_t v = event.data2 & 0x7F;
        // With the switch on, controller 7 on channel 5 drives row 7 instead of 647. The masks
        // keep the row at or below 15 x 128 + 127 = 2047, inside the table.
        const int32_t row = channel1 ? cc : (event.status & 0x0F) * 128 + cc;
        const int32_t id = firstCCId + row;
        Parameter* parameter = rows[size_t(row)].parameter;
        // The low half of a 14-bit value counts only as the very next event of the same block.
        const MIDIEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;

        if (learning.load(std::memory_order_acquire))
        {
            const int32_t t = learnCCType.load(std::memory_order_relaxed);
            bool fits = false;
            // A message fits when it is what the chosen encoding sends for a single step: 1 or
            // 127, 63 or 65, 1 or 65. For 14 bits it must be a high half (controller 0 to 31) with
            // its low half right behind it.
            switch (t)
            {
            case CCTypeAbsolute7:
                fits = true;
                break;
            case CCTypeRelativeTwosComplement:
                fits = v == 1 || v == 127;
                break;
            case CCTypeRelativeBinaryOffset:
                fits = v == 63 || v == 65;
                break;
            case CCTypeRelativeMSB:
                fits = v == 1 || v == 65;
                break;
            case CCTypeAbsolute14:
                fits = cc <= 31 && lowBitsFollow(cc, next);
                break;
            default:
                break;
            }
            if (fits && learnedId.load(std::memory_order_acquire) == -1 && catchLearn(id))
            {
                // Only the message that won the catch sets its row's encoding, and it does not
                // move the parameter.
                setRowType(row, t);
                continue;
            }
            // While a learn is armed, every message not caught is applied as a 7-bit value,
            // whatever encoding its row has.
            setAbsolute7(parameter, v);
            continue;
        }

        if (!parameter)
            continue;
        const int32_t type = rows[size_t(row)].type();
        if (type == CCTypeAbsolute7)
            setAbsolute7(parameter, v);
        else
            applyEncodedCC(parameter, type, cc, v, next);
    }
    return events;
}

void MIDICCSource::applyEncodedCC(Parameter* parameter, int32_t type, int32_t cc, uint8_t v,
                                  const MIDIEvent* next)
{
    switch (type)
    {
    // Values from 64 up stand for v - 128: 127 is one step down, 64 is 64 steps down, 3 is three
    // up.
    case CCTypeRelativeTwosComplement:
        if (v <= 63)
            stepLinkedUp(parameter, v);
        else
            stepLinkedDown(parameter, 128 - v);
        break;
    // Steps are counted from 64: 65 is one up, 62 is two down, and 64 itself gives zero steps.
    case CCTypeRelativeBinaryOffset:
        if (v >= 65)
            stepLinkedUp(parameter, v - 64);
        else
            stepLinkedDown(parameter, 64 - v);
        break;
    // From 65 up, the amount above 64 is the number of steps down: 66 is two down, while 2 is two
    // up.
    case CCTypeRelativeMSB:
        if (v >= 65)
            stepLinkedDown(parameter, v - 64);
        else
            stepLinkedUp(parameter, v);
        break;
    case CCTypeAbsolute14:
        if (lowBitsFollow(cc, next))
        {
            // High half 64 with low half 0 gives 8192 / 16383, just over 0.5; 127 with 127 gives
            // 1.0. The low half is not consumed: the caller's loop reaches it next and decodes it
            // under its own row.
            setParameterDouble(parameter, (double(v) * 128.0 + double(next->data2 & 0x7F)) * (1.0 / 16383.0));
            fireParameterUpdate(parameter, true);
        }
        break;
    default:
        break;
    }
}

void MIDICCSource::preSave()
{
    Trunel::preSave();
    std::string text;
    for (int32_t row = 0; row < kControllers; ++row)
    {
        const int32_t type = rows[size_t(row)].type();
        if (type == 0)
            continue;
        if (!text.empty())
            text += ",";
        // Row 7 with encoding 1 and row 263 with encoding 4 are written as "7,1,263,4".
        text += std::to_string(row) + "," + std::to_string(type);
    }
    // Once written, the key is rewritten even empty, or the last pairs saved
    // would come back on the next load.
    if (!text.empty() || hasCustomData("CCTypes"))
        setCustomData("CCTypes", text);
}

void MIDICCSource::postLoad()
{
    Trunel::postLoad();
    if (!hasCustomData("CCTypes"))
        return;
    std::vector<std::string> pieces;
    splitString(getCustomData("CCTypes"), ",", pieces);
    // Pieces are read in pairs, so a last piece without a partner is dropped.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        const long row = std::strtol(pieces[i].c_str(), nullptr, 10);
        const long type = std::strtol(pieces[i + 1].c_str(), nullptr, 10);
        // The row is compared as a long before it is narrowed, so a huge number cannot wrap round
        // to a valid row.
        if (row >= 0 && row < kControllers)
            setRowType(int32_t(row), int32_t(type));
    }
}

} // namespace zentor
